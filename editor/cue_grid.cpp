#include "editor/cue_grid.h"

#include <QHeaderView>

#include "editor/cue_grid_model.h"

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
  setEditTriggers(QAbstractItemView::NoEditTriggers);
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
  if (onCursorFollow) onCursorFollow(col, row);
  if (onChooseEditing) onChooseEditing(col, row);
}

void CueGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (!current.isValid()) return;
  int c0 = previous.isValid() ? previous.column() : -1;
  int r0 = previous.isValid() ? previous.row() : -1;
  MGridSelectCell(current.column(), current.row(), c0, r0);
}

}  // namespace lumora
