// MGrid's model: one row per cue plus the entry row, eleven columns, every
// text computed from the cue table when the view asks for it. Nothing is
// stored, so a show of 2000 cues costs only the rows that are on screen.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <string>

#include "editor/grid_refresh.h"
#include "show/cue_table.h"

namespace lumora {

class CueGridModel : public QAbstractTableModel, public GridRefresh, public CueTableListener {
  Q_OBJECT
 public:
  // cellText gives the UTF-8 text of a cell of a row 0..CueCount;
  // editable whether cell (row, col) is edited with the cell editor (empty:
  // none is).
  using CellTextFn = std::function<std::string(const CueTable&, int row, int col)>;
  using EditableFn = std::function<bool(int row, int col)>;
  CueGridModel(const CueTable& table, CellTextFn cellText, EditableFn editable = {}, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // GridRefresh
  void RefreshCell(int row, int col) override;
  void RefreshRow(int row) override;
  void RefreshRowsFrom(int row) override;
  void RefreshTimesFrom(int row) override;
  void RefreshAllGaps() override;

  // CueTableListener: the table's changes reach the view through these.
  void CueCountChanged(std::uint16_t count) override;
  void RowsChanged(std::uint16_t first, std::uint16_t last) override;

 signals:
  // The new count whenever it is set (for the count panel).
  void countChanged(int count);

 private:
  void ChangedRange(int firstRow, int lastRow, int firstCol, int lastCol);
  const CueTable& table_;
  CellTextFn cellText_;
  EditableFn editable_;
  int rows_;  // CueCount + 1 as last told to the view
};

}  // namespace lumora
