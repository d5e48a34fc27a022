#include "editor/cue_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include "editor/cue_grid_model.h"
#include "show/grid_text.h"

namespace lumora {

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

void CueGrid::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  events_->Exit();
}

}  // namespace lumora
