#include "editor/cue_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <algorithm>
#include <optional>

#include "editor/cue_cell_delegate.h"
#include "editor/cue_grid_model.h"
#include "show/grid_text.h"

namespace lumora {

namespace {

// The grid's vertical scroll bar. Every Insert and Delete changes its range
// by one row, which in a long show moves neither the slider nor anything
// else it shows; it draws itself again only when what it shows changed.
class GridScrollBar : public QScrollBar {
 public:
  explicit GridScrollBar(QWidget* parent = nullptr) : QScrollBar(Qt::Vertical, parent) {}

 protected:
  void sliderChange(SliderChange change) override {
    if (change != SliderOrientationChange && !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this)) {
      const Look now = Current();
      if (shown_ && *shown_ == now) return;
      shown_ = now;
    } else {
      shown_.reset();
    }
    QScrollBar::sliderChange(change);
  }

 private:
  struct Look {
    QRect slider;
    bool atMinimum;
    bool atMaximum;
    bool empty;
    bool operator==(const Look&) const = default;
  };
  Look Current() const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this), value() == minimum(),
            value() == maximum(), minimum() == maximum()};
  }
  std::optional<Look> shown_;
};

}  // namespace

CueGrid::CueGrid(QWidget* parent) : QTableView(parent) {
  setObjectName(QStringLiteral("MGrid"));
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(13);
  f.setBold(true);
  setFont(f);
  QPalette pal = palette();
  pal.setColor(QPalette::Text, Qt::black);
  setPalette(pal);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(5);
  verticalHeader()->setDefaultSectionSize(19);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setMinimumSectionSize(2);
  setShowGrid(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setTabKeyNavigation(true);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  // The cell editor opens on a typed character or a double click, where
  // the cell is edited in place at all (the model says which).
  setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollBar(new GridScrollBar);
  painter_ = new CueCellDelegate(this);
  setItemDelegate(painter_);
  // Rows come and go only at the grid's end: the table moves its records
  // and names the rows that changed, and the model repaints those. The
  // table view's own answer to a new row count (a layout pass that draws
  // the whole viewport again) is replaced by one that draws only where
  // rows appeared or vanished.
  QHeaderView* rows = verticalHeader();
  if (!disconnect(rows, &QHeaderView::sectionCountChanged, this, &CueGrid::rowCountChanged)) {
    disconnect(rows, SIGNAL(sectionCountChanged(int, int)), this, SLOT(rowCountChanged(int, int)));
  }
  connect(rows, &QHeaderView::sectionCountChanged, this, &CueGrid::RowCountChanged);
}

void CueGrid::RowCountChanged(int oldCount, int newCount) {
  // The scroll range follows at once; should it move the rows (the last
  // rows went while they were on screen), the scroll repaints all of them.
  updateGeometries();
  const int kept = std::min(oldCount, newCount);
  const int top = kept == 0 ? 0 : rowViewportPosition(kept - 1) + rowHeight(kept - 1);
  QWidget* view = viewport();
  if (top < view->height()) view->update(QRect(0, std::max(top, 0), view->width(), view->height() - std::max(top, 0)));
}

void CueGrid::SetGridModel(CueGridModel* model) {
  model_ = model;
  setModel(model);
}

int CueGrid::CurrentRow() const { return currentIndex().isValid() ? currentIndex().row() : 0; }
int CueGrid::CurrentCol() const { return currentIndex().isValid() ? currentIndex().column() : 0; }

void CueGrid::SetCurrentCell(int row, int col) {
  if (!model()) return;
  setCurrentIndex(model()->index(row, col));
}

void CueGrid::SetColumnWidths(const int* widths, int count) {
  for (int i = 0; i < count; ++i) setColumnWidth(i, widths[i]);
}

void CueGrid::MGridSelectCell(int col, int row, int c0, int r0) {
  if (model_ && r0 >= 0 && c0 >= 0) model_->RefreshCell(r0, c0);
  events_->CursorMoved(r0, row);
  events_->ChooseEditing(col, row);
}

void CueGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (!current.isValid()) return;
  int c0 = previous.isValid() ? previous.column() : -1;
  int r0 = previous.isValid() ? previous.row() : -1;
  MGridSelectCell(current.column(), current.row(), c0, r0);
}

QChar CueGrid::PreviewKey(QChar key) const {
  // Only the comma changes, and it is Latin-1 like the dot it becomes.
  if (key.unicode() > 0x7F) return key;
  return QLatin1Char(FormKeyPress(CurrentCol(), key.toLatin1()));
}

void CueGrid::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Insert || key == Qt::Key_Delete) && events_->KeyDown(key)) {
    event->accept();
    return;
  }
  const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (plain && key == Qt::Key_Backspace && !events_->EditsInPlace(CurrentCol(), CurrentRow()) &&
      events_->KeyPress(8)) {
    event->accept();
    return;
  }
  const QString text = event->text();
  if (plain && text.size() == 1 && text[0].isPrint()) {
    const QChar k = PreviewKey(text[0]);
    if (events_->EditsInPlace(CurrentCol(), CurrentRow())) {
      if (k != text[0]) {
        QKeyEvent changed(event->type(), key == Qt::Key_Comma ? Qt::Key_Period : key, event->modifiers(), QString(k));
        QTableView::keyPressEvent(&changed);
        return;
      }
      QTableView::keyPressEvent(event);
      return;
    }
    // The key handler knows Windows-1252 characters only; others match no rule.
    const char16_t u = k.unicode();
    if (events_->KeyPress(u < 0x100 ? static_cast<char>(u) : '\0')) {
      event->accept();
      return;
    }
  }
  QTableView::keyPressEvent(event);
}

void CueGrid::mousePressEvent(QMouseEvent* event) {
  const QModelIndex at = indexAt(event->position().toPoint());
  if (event->button() != Qt::RightButton) QTableView::mousePressEvent(event);
  if (at.isValid()) events_->MouseDown(event->button(), at.column(), at.row());
}

void CueGrid::mouseMoveEvent(QMouseEvent* event) {
  QTableView::mouseMoveEvent(event);
  const QModelIndex at = indexAt(event->position().toPoint());
  if (at.isValid()) events_->MouseMove(at.column(), at.row());
}

void CueGrid::mouseReleaseEvent(QMouseEvent* event) {
  QTableView::mouseReleaseEvent(event);
  events_->MouseUp();
}

// The table view's own focus handlers draw every row again, on every
// opening and closing of the cell editor and every popup. The focus shows
// only in a few cells, so only those are drawn.
void CueGrid::RepaintFocusLook() {
  QRegion cells = visualRegionForSelection(selectionModel() ? selectionModel()->selection() : QItemSelection());
  if (currentIndex().isValid()) cells += visualRect(currentIndex());
  viewport()->update(cells);
  update(QRegion(rect()) - contentsRect());
}

void CueGrid::focusInEvent(QFocusEvent* event) {
  if (!currentIndex().isValid()) {
    // The view picks the first cell as the cursor; everything is drawn anew.
    QTableView::focusInEvent(event);
    return;
  }
  setAttribute(Qt::WA_InputMethodEnabled, (currentIndex().flags() & Qt::ItemIsEditable) != 0);
  RepaintFocusLook();
}

void CueGrid::focusOutEvent(QFocusEvent* event) {
  event->accept();
  RepaintFocusLook();
  events_->Exit();
}

}  // namespace lumora
