// The grid's refresh operations as the editing code sees them: which cells
// to draw again from their records. The grid keeps no text of its own, so
// a refresh only says what changed; the widget computes the texts anew.
#pragma once

namespace lumora {

class GridRefresh {
 public:
  virtual ~GridRefresh() = default;
  virtual void RefreshCell(int row, int col) = 0;
  virtual void RefreshRow(int row) = 0;
  // Rows from row to the entry row; nothing when row lies beyond it.
  virtual void RefreshRowsFrom(int row) = 0;
  // The time column from row to the entry row.
  virtual void RefreshTimesFrom(int row) = 0;
  // The gap column of every row.
  virtual void RefreshAllGaps() = 0;
};

// For editing without a grid to draw (tests, benchmarks, tools).
class NoGridRefresh final : public GridRefresh {
 public:
  void RefreshCell(int, int) override {}
  void RefreshRow(int) override {}
  void RefreshRowsFrom(int) override {}
  void RefreshTimesFrom(int) override {}
  void RefreshAllGaps() override {}
};

}  // namespace lumora
