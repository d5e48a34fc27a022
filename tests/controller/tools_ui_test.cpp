// The memory, timecode and preview dialogs on the offscreen platform,
// driven through their controls while they run modally.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "controller/format_dialog.h"
#include "controller/memory_dialog.h"
#include "controller/preview_dialog.h"
#include "tests/controller/recording_transport.h"
#include "tests/controller/test_clock.h"

namespace lumora {
namespace {

// Runs `inside` once the modal dialog's loop runs; the dialog is closed
// afterwards should `inside` not have closed it.
void WhileModal(QDialog& dlg, const std::function<void()>& inside) {
  // The timer cannot fire before an event loop runs, so this is called first and the blocking
  // ShowFor or ShowDirectory after it. The action is copied into the timer's callback, but what it
  // captures by reference must live until the dialog returns. With the dialog as context object,
  // the callback is dropped if the dialog is destroyed first.
  QTimer::singleShot(0, &dlg, [&dlg, inside] {
    inside();
    // Without this the modal call would not return and the test would hang.
    if (dlg.isVisible()) dlg.reject();
  });
}

class ToolsUi : public ::testing::Test, protected test::RecordedLink {
 protected:
  ProjectorModel model;
  test::TestClock clock;
};

TEST_F(ToolsUi, PreviewButtonsKeysAndTheGrid) {
  PreviewContext ctx{link, model, clock};
  PreviewSession session(ctx);
  TPreViewDlg dlg(UiLanguage::German, session);
  // Lamps A and C are lit beforehand, so the mask checked at the end shows that previewing has put
  // both out and left E alone.
  link.Mirror.LampMask = model.LampMask = 0x0005;
  link.Mirror.SlideNumber[2] = 80;
  std::vector<std::string> labels;
  WhileModal(dlg, [&] {
    labels.push_back(dlg.PreViewLabel()->text().toStdString());
    dlg.PlusBtn()->click();
    labels.push_back(dlg.PreViewLabel()->text().toStdString());
    // Positions run from 0 to 80 and wrap both ways: plus went from 80 to 00, and minus now goes
    // back to 80.
    QTest::keyClick(dlg.PreViewGrid(), Qt::Key_Minus, Qt::NoModifier);
    labels.push_back(dlg.PreViewLabel()->text().toStdString());
    QTest::keyClick(dlg.PreViewGrid(), Qt::Key_E, Qt::NoModifier);
    labels.push_back(dlg.PreViewLabel()->text().toStdString());
    // Drops the frames of the earlier steps, so that the single write expected below belongs to
    // the jump in the grid.
    transport.writes.clear();
    // Row 8, column 8 is position 8 * 9 + 8 = 80. The command carries it in hex after the
    // projector's index: E is 4 and 80 is 50, which gives P450.
    dlg.PreViewGrid()->setCurrentCell(8, 8);
    labels.push_back(dlg.PreViewLabel()->text().toStdString());
    dlg.OKBtn()->click();
  });
  dlg.ShowFor(2);
  EXPECT_EQ(labels, (std::vector<std::string>{"C 80", "C 00", "C 80", "E 00", "E 80"}));
  ASSERT_EQ(transport.writes.size(), 1u);
  EXPECT_EQ(transport.writes[0], test::Frame("P450"));
  EXPECT_EQ(link.Mirror.LampMask, 1u << 4);
  EXPECT_EQ(dlg.OKBtn()->text(), "Ok");
  EXPECT_EQ(dlg.PlusBtn()->toolTip(), QString::fromUtf8("Dia vorwärts"));
}

TEST_F(ToolsUi, MemoryDialogShowsTheSlotsAndTransmitsTheSelectedRow) {
  MemoryDirectory dir;
  dir.SlotCount = 3;
  for (int j = 0; j < 3; ++j) {
    char text[64];
    // The dialog cuts its cells out of this line by position, so the widths matter: the name takes
    // eight characters and the cue count four. The padding stays in the cells, as in "SHOW1   "
    // and "  10".
    std::snprintf(text, sizeof text, "%d   SHOW%d     %4d Cues 01-Jan-26  CLK=ext  TCT=0.3s", j + 1, j, 10 * j);
    dir.SlotText[static_cast<std::size_t>(j)] = text;
    dir.MaxCues[static_cast<std::size_t>(j)] = static_cast<std::int16_t>(100 + j);
  }
  TMemoryDlg dlg(UiLanguage::Dutch);
  int transmitted = 0;
  QStringList cells;
  WhileModal(dlg, [&] {
    QTableWidget* g = dlg.MemGrid();
    for (int c = 0; c < 7; ++c) cells << g->item(1, c)->text();
    EXPECT_EQ(g->rowCount(), 3);
    EXPECT_EQ(g->height(), 81);
    // Grid rows count from 0 but the callback gets the slot number from 1, so row 1 arrives as 2.
    g->selectRow(1);
    dlg.OKBtn()->click();
  });
  dlg.ShowDirectory(dir, [&](int row) {
    transmitted = row;
    return true;
  });
  EXPECT_EQ(cells, (QStringList{"2", "SHOW1   ", "  10", "01-Jan-26", "ext ", "0.3s", " 101"}));
  EXPECT_EQ(transmitted, 2);
  EXPECT_EQ(dlg.windowTitle(), "Memory functies");
  EXPECT_EQ(dlg.OKBtn()->text(), "Zend data");
}

// The cells (and header sections) of a grid that are not wholly on screen:
// cut by the grid's edge or scrolled out of its viewport.
QStringList CellsNotWhollyVisible(QTableWidget* g) {
  QStringList out;
  // This and visualRect both use the viewport's coordinates, so they compare directly. The layout
  // has to be final, which is why callers ask while the dialog is shown.
  const QRect view = g->viewport()->rect();
  for (int r = 0; r < g->rowCount(); ++r) {
    for (int c = 0; c < g->columnCount(); ++c) {
      // A cell scrolled away lies outside the viewport, and a hidden one has a null rectangle,
      // which no rectangle contains. Both are reported, as is a cell that is partly cut.
      if (!view.contains(g->visualRect(g->model()->index(r, c)))) out << QStringLiteral("%1,%2").arg(r).arg(c);
    }
  }
  QHeaderView* h = g->horizontalHeader();
  if (!h->isHidden()) {
    for (int c = 0; c < g->columnCount(); ++c) {
      const int x = h->sectionViewportPosition(c);
      // The header has a viewport of its own, so it is checked apart from the cells. A section may
      // end exactly at the edge: in a width of 300, one at 250 fits with size 50 but not with 51.
      if (x < 0 || x + h->sectionSize(c) > h->viewport()->width()) out << QStringLiteral("header %1").arg(c);
    }
  }
  return out;
}

TEST_F(ToolsUi, EverySlotAndEverySlidePositionIsWhollyVisible) {
  for (int slotCount : {3, 4}) {
    SCOPED_TRACE(std::to_string(slotCount) + " slots");
    MemoryDirectory dir;
    dir.SlotCount = slotCount;
    for (int j = 0; j < slotCount; ++j) {
      dir.SlotText[static_cast<std::size_t>(j)] = "1   LONGNAME  9999 Cues 31-Dec-26  CLK=ext  TCT=60 s";
      dir.MaxCues[static_cast<std::size_t>(j)] = 9999;
    }
    TMemoryDlg dlg(UiLanguage::English);
    // Starts non-empty so that the test fails if the action never runs; an empty list has to come
    // from a real measurement.
    QStringList hidden = {"not shown"};
    WhileModal(dlg, [&] { hidden = CellsNotWhollyVisible(dlg.MemGrid()); });
    dlg.ShowDirectory(dir, [](int) { return false; });
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(' ').toStdString();
  }
  PreviewContext ctx{link, model, clock};
  PreviewSession session(ctx);
  TPreViewDlg dlg(UiLanguage::English, session);
  QStringList hidden = {"not shown"};
  WhileModal(dlg, [&] { hidden = CellsNotWhollyVisible(dlg.PreViewGrid()); });
  dlg.ShowFor(0);
  EXPECT_TRUE(hidden.isEmpty()) << hidden.join(' ').toStdString();
}

TEST_F(ToolsUi, FormatDialogStartsAndClosingItStopsTheGeneration) {
  TimecodeGeneration gen(link, clock);
  TFormatDlg dlg(UiLanguage::English, gen, [] { return std::uint16_t{3}; });
  QString caption, toText;
  bool fieldsLocked = false;
  WhileModal(dlg, [&] {
    toText = dlg.TCBis()->text();
    dlg.TCvon()->setText("00:10.00");
    dlg.OKBtn()->click();
    caption = dlg.OKBtn()->text();
    fieldsLocked = !dlg.TCvon()->isEnabled() && !dlg.BtnCancel()->isEnabled();
    // Calls the timer's handler directly instead of waiting for it. The hardware type is 3, so one
    // tick adds 20 steps to the start at 200, which gives 220.
    dlg.FormTimerTimer();
    EXPECT_EQ(dlg.FormatGauge()->value(), 220);
  });
  dlg.ShowFor(false);
  EXPECT_EQ(toText, "60:00.00");
  EXPECT_EQ(caption, "Stop");
  EXPECT_TRUE(fieldsLocked);
  ASSERT_EQ(transport.writes.size(), 2u);
  EXPECT_EQ(transport.writes[0], test::Frame("T0000C8"));
  EXPECT_EQ(transport.writes[1], test::Frame("TFFFFF")) << "closing the dialog stops the controller";
  EXPECT_FALSE(gen.Running());
  EXPECT_FALSE(dlg.FormTimer()->isActive());
  EXPECT_EQ(dlg.windowTitle(), "Generate TimeCode");
}

}  // namespace
}  // namespace lumora

int main(int argc, char** argv) {
  // Widgets need the application object, so it is made before any test runs and outlives them all.
  // It also takes Qt's own options out of the arguments before GoogleTest reads them.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
