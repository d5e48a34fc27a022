/*
 * Answers the view from the live cue table and turns the table's change reports into the signals a
 * Qt view expects. The number of rows is held in rows_, because the table may already have changed
 * while the view still counts the old rows. After construction only CueCountChanged moves rows_,
 * between the matching begin and end calls, and the repaints pass through ChangedRange.
 */
#include "editor/cue_grid_model.h"

#include <algorithm>

namespace lumora {

namespace {
constexpr int Columns = 11;
constexpr int TimeColumn = 1;
constexpr int GapColumn = 7;
}  // namespace

CueGridModel::CueGridModel(const CueTable& table, CellTextFn cellText, EditableFn editable, QObject* parent)
    : QAbstractTableModel(parent),
      table_(table),
      cellText_(std::move(cellText)),
      editable_(std::move(editable)),
      rows_(table.CueCount() + 1) {}

int CueGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int CueGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Columns; }

QVariant CueGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  // A row beyond the entry row (possible for a moment while the count
  // changes) shows nothing.
  if (index.row() > table_.CueCount()) return QString();
  return QString::fromStdString(cellText_(table_, index.row(), index.column()));
}

Qt::ItemFlags CueGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // The row test comes first, so editable_ is not asked about a row the table no longer has; the
  // entry row passes it.
  if (editable_ && index.row() <= table_.CueCount() && editable_(index.row(), index.column())) f |= Qt::ItemIsEditable;
  return f;
}

// Clamps the rows to those the view knows, so callers may pass row -1 or one past the end. Columns
// are taken as given.
void CueGridModel::ChangedRange(int firstRow, int lastRow, int firstCol, int lastCol) {
  firstRow = std::max(firstRow, 0);
  lastRow = std::min(lastRow, rows_ - 1);
  if (firstRow > lastRow) return;
  emit dataChanged(index(firstRow, firstCol), index(lastRow, lastCol), {Qt::DisplayRole});
}

void CueGridModel::RefreshCell(int row, int col) { ChangedRange(row, row, col, col); }
void CueGridModel::RefreshRow(int row) { ChangedRange(row, row, 0, Columns - 1); }
void CueGridModel::RefreshRowsFrom(int row) { ChangedRange(row, table_.CueCount(), 0, Columns - 1); }
void CueGridModel::RefreshTimesFrom(int row) { ChangedRange(row, table_.CueCount(), TimeColumn, TimeColumn); }
void CueGridModel::RefreshAllGaps() { ChangedRange(0, table_.CueCount(), GapColumn, GapColumn); }

// With 10 cues growing to 12, rows_ goes from 11 to 13: rows 11 and 12 are inserted, then rows 9
// (the old last cue) to 12 are redrawn. An unchanged count inserts nothing but still emits
// countChanged.
void CueGridModel::CueCountChanged(std::uint16_t count) {
  int wanted = count + 1;
  int before = rows_;
  if (wanted > rows_) {
    beginInsertRows(QModelIndex(), rows_, wanted - 1);
    rows_ = wanted;
    endInsertRows();
  } else if (wanted < rows_) {
    beginRemoveRows(QModelIndex(), wanted, rows_ - 1);
    rows_ = wanted;
    endRemoveRows();
  }
  // The old and new last cue and entry row change their gap and line texts.
  ChangedRange(std::min(before, wanted) - 2, wanted - 1, 0, Columns - 1);
  emit countChanged(count);
}

void CueGridModel::RowsChanged(std::uint16_t first, std::uint16_t last) {
  ChangedRange(first, last, 0, Columns - 1);
  // The gap of the row above is measured to the first changed row's time.
  if (first > 0) ChangedRange(first - 1, first - 1, GapColumn, GapColumn);
}

}  // namespace lumora
