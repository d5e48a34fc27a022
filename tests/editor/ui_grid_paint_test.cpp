// What the grid draws again after a change: only the cells the change
// touched, yet never a stale cell. A counting cell painter records which
// cells the view asked for; the window's backing store (what the screen
// shows) is compared with a fresh drawing of the grid; and the kept texts
// of the grid's cell painter are compared with the toolkit's own painting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "editor/cue_cell_delegate.h"
#include "editor/cue_grid.h"
#include "editor/cue_grid_model.h"
#include "show/grid_text.h"

namespace lumora {
namespace {

QApplication& App() {
  static int argc = 1;
  static char arg0[] = "ui_grid_paint_test";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

using Cells = std::set<std::pair<int, int>>;

// Records the cells the view has it paint, and paints them as the toolkit
// does.
class CountingPainter : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    painted.insert({i.row(), i.column()});
    QStyledItemDelegate::paint(p, o, i);
  }
  mutable Cells painted;
};

// Counts the paint events of a widget.
class PaintEvents : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++count;
    return false;
  }
};

// A grid over a table of cues with a line edit beside it to take the
// focus, in a window of the given number of visible rows.
class GridPaintTest : public ::testing::Test {
 protected:
  void SetUp() override { App(); }

  void Open(int cues, int visibleRows = 20) {
    for (int i = 0; i < cues; ++i) {
      CueRecord r = BlankCue();
      r.Type = static_cast<std::uint8_t>(CueType::Diss);
      r.Time = 100 * i;
      r.Target = 1;
      const std::string comment = "cue " + std::to_string(i);
      for (std::size_t k = 0; k < comment.size(); ++k) r.Comment[k] = comment[k];
      table_[static_cast<std::size_t>(i)] = r;
    }
    table_[static_cast<std::size_t>(cues)] = BlankCue();
    table_.SetCueCount(static_cast<std::uint16_t>(cues));
    model_ = std::make_unique<CueGridModel>(
        table_, [this](const CueTable& t, int row, int col) { return CellText(t, row, col, seconds_); });
    table_.SetListener(model_.get());
    window_ = std::make_unique<QWidget>();
    grid_ = new CueGrid(window_.get());
    other_ = new QLineEdit(window_.get());
    grid_->SetGridModel(model_.get());
    const int widths[GridColumnCount] = {14, 62, 14, 44, 60, 36, 36, 46, 150, 40, 14};
    grid_->SetColumnWidths(widths, GridColumnCount);
    grid_->setGeometry(0, 0, 620, visibleRows * 19 + 2 * grid_->frameWidth());
    other_->setGeometry(0, grid_->height(), 100, 20);
    window_->resize(620, grid_->height() + 20);
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get(), 5000));
    grid_->setFocus();
    grid_->SetCurrentCell(3, TimeColumn);
    Settle();
  }

  void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  std::unique_ptr<QWidget> window_;
  CueGrid* grid_ = nullptr;
  QLineEdit* other_ = nullptr;
  CueTable table_;
  std::unique_ptr<CueGridModel> model_;
  bool seconds_ = false;
};

// The rows 0..visible-1 are on screen; every case names the cells its
// change touches. The table view's rectangle for a range of rows ends on
// the first line of the row below, so that row may be drawn too.
TEST_F(GridPaintTest, OnlyTheCellsAChangeTouchesAreDrawnAgain) {
  struct Case {
    const char* name;
    int cues;
    std::function<void(CueTable&, CueGridModel&)> change;
    Cells touched;   // on screen
    int below = -1;  // the row below a range
  };
  auto rows = [](int first, int last) {
    Cells c;
    for (int r = first; r <= last; ++r)
      for (int col = 0; col < GridColumnCount; ++col) c.insert({r, col});
    return c;
  };
  auto with = [](Cells c, std::pair<int, int> cell) {
    c.insert(cell);
    return c;
  };
  const Case cases[] = {
      {"one cell", 200, [](CueTable&, CueGridModel& m) { m.RefreshCell(5, BlockMarkColumn); }, {{5, BlockMarkColumn}}},
      {"two rows", 200, [](CueTable& t, CueGridModel&) { t.NotifyRowsChanged(8, 9); }, with(rows(8, 9), {7, GapColumn}),
       10},
      {"insert in the middle", 200, [](CueTable& t, CueGridModel&) { t.InsertCue(10); },
       with(rows(10, 19), {9, GapColumn})},
      {"delete in the middle", 200, [](CueTable& t, CueGridModel&) { t.DeleteCue(10); },
       with(rows(10, 19), {9, GapColumn})},
      // A short show: the rows at its end come and go on screen.
      {"insert in a short show", 6, [](CueTable& t, CueGridModel&) { t.InsertCue(2); },
       with(rows(2, 7), {1, GapColumn}), 8},
      {"delete in a short show", 6, [](CueTable& t, CueGridModel&) { t.DeleteCue(2); },
       with(rows(2, 5), {1, GapColumn}), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table_ = CueTable();
    Open(c.cues);
    CountingPainter counter;
    grid_->setItemDelegate(&counter);
    Settle();
    counter.painted.clear();
    c.change(table_, *model_);
    Settle();
    for (const auto& cell : counter.painted)
      EXPECT_TRUE(c.touched.count(cell) || cell.first == c.below)
          << "unchanged cell " << cell.first << "," << cell.second << " drawn again";
    for (const auto& cell : c.touched)
      EXPECT_TRUE(counter.painted.count(cell)) << "changed cell " << cell.first << "," << cell.second << " not drawn";
    grid_->setItemDelegate(grid_->CellPainter());
  }
}

TEST_F(GridPaintTest, FocusComingAndGoingDrawsOnlyTheCursorsCell) {
  Open(200);
  CountingPainter counter;
  grid_->setItemDelegate(&counter);
  Settle();
  for (QWidget* to : {static_cast<QWidget*>(other_), static_cast<QWidget*>(grid_)}) {
    counter.painted.clear();
    to->setFocus();
    Settle();
    EXPECT_EQ(counter.painted, (Cells{{3, TimeColumn}})) << (to == grid_ ? "focus back" : "focus away");
  }
  grid_->setItemDelegate(grid_->CellPainter());
}

// Insert and Delete in a long show change the scroll range by one row,
// which moves nothing the scroll bar shows; a scroll moves its slider.
TEST_F(GridPaintTest, TheScrollBarIsDrawnAgainOnlyWhenItsLookChanges) {
  Open(1500);
  PaintEvents bar;
  grid_->verticalScrollBar()->installEventFilter(&bar);
  table_.InsertCue(0);
  Settle();
  table_.DeleteCue(0);
  Settle();
  EXPECT_EQ(bar.count, 0) << "scroll bar drawn again for a range that moves nothing";
  grid_->verticalScrollBar()->setValue(700);
  Settle();
  EXPECT_GT(bar.count, 0) << "the slider moved but was not drawn";
}

// The window's backing store against a fresh drawing of the grid, after
// each step of edits that repaint only parts of the grid.
TEST_F(GridPaintTest, TheScreenShowsWhatAFreshDrawingShows) {
  Open(12);
  struct Step {
    const char* name;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"insert", [this] { table_.InsertCue(4); }},
      {"delete at the end", [this] { table_.DeleteCue(table_.CueCount() - 1); }},
      {"delete", [this] { table_.DeleteCue(0); }},
      {"a comment",
       [this] {
         table_[2].Comment[0] = 'Z';
         table_.NotifyRowsChanged(2, 2);
       }},
      {"cursor move", [this] { grid_->SetCurrentCell(5, CommentColumn); }},
      {"focus away", [this] { other_->setFocus(); }},
      {"focus back", [this] { grid_->setFocus(); }},
      {"entry row committed",
       [this] {
         table_.EntryRow().Type = static_cast<std::uint8_t>(CueType::Snap);
         table_.CommitEntryRow();
       }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.change();
    Settle();
    const QImage shown =
        window_->windowHandle()->screen()->grabWindow(window_->winId()).toImage().copy(grid_->geometry());
    const QImage fresh = grid_->grab().toImage();
    ASSERT_EQ(shown.size(), fresh.size());
    EXPECT_TRUE(shown.convertToFormat(QImage::Format_RGB32) == fresh.convertToFormat(QImage::Format_RGB32))
        << "the screen is not what the grid draws";
  }
}

// The grid drawn by its cell painter and by the toolkit's own delegate,
// pixel for pixel, after every change that must not leave a kept text in
// use: a cell's text, the font, a column's width, the form of the times.
TEST_F(GridPaintTest, KeptTextsNeverOutliveWhatTheyShow) {
  Open(30);
  QStyledItemDelegate toolkit;
  auto compare = [this, &toolkit](const char* after) {
    Settle();
    const QImage got = grid_->grab().toImage();
    grid_->setItemDelegate(&toolkit);
    const QImage want = grid_->grab().toImage();
    grid_->setItemDelegate(grid_->CellPainter());
    EXPECT_TRUE(got == want) << "the grid differs from the toolkit's drawing after " << after;
  };
  struct Step {
    const char* name;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"the first paint", [] {}},
      {"a comment typed",
       [this] {
         for (char& c : table_[4].Comment) c = 'W';
         table_.NotifyRowsChanged(4, 4);
       }},
      {"a type changed",
       [this] {
         table_[5].Type = static_cast<std::uint8_t>(CueType::Fade);
         table_.NotifyRowsChanged(5, 5);
       }},
      {"a narrower comment column", [this] { grid_->setColumnWidth(CommentColumn, 40); }},
      {"a wider comment column", [this] { grid_->setColumnWidth(CommentColumn, 200); }},
      {"a bigger font",
       [this] {
         QFont f = grid_->font();
         f.setPixelSize(16);
         grid_->setFont(f);
       }},
      {"the times in seconds",
       [this] {
         seconds_ = true;
         model_->RefreshTimesFrom(0);
       }},
      {"the cursor on a comment", [this] { grid_->SetCurrentCell(4, CommentColumn); }},
  };
  for (const Step& s : steps) {
    s.change();
    compare(s.name);
  }
}

// Drawing the same grid again lays out no text; a changed cell lays out
// its own text only.
TEST_F(GridPaintTest, AnUnchangedCellIsNotLaidOutAgain) {
  Open(30);
  CueCellDelegate* painter = grid_->CellPainter();
  grid_->viewport()->repaint();
  const long before = painter->LaidOut();
  grid_->viewport()->repaint();
  EXPECT_EQ(painter->LaidOut(), before);
  for (char& c : table_[4].Comment) c = 'Q';
  table_.NotifyRowsChanged(4, 4);
  grid_->viewport()->repaint();
  EXPECT_EQ(painter->LaidOut(), before + 1);
}

}  // namespace
}  // namespace lumora
