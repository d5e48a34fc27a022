// MGrid: the cue list widget. It shows the model's texts, keeps the cursor
// and, on every cursor move, draws the cell being left again from its
// record (MGridSelectCell) before the actions that follow the cursor.
#pragma once

#include <QTableView>
#include <functional>

namespace lumora {

class CueGridModel;

class CueGrid : public QTableView {
  Q_OBJECT
 public:
  explicit CueGrid(QWidget* parent = nullptr);
  void SetGridModel(CueGridModel* model);
  CueGridModel* GridModel() const { return model_; }

  int CurrentRow() const;
  int CurrentCol() const;
  void SetCurrentCell(int row, int col);
  void SetColumnWidths(const int* widths, int count);

  // Runs after the cell being left was redrawn: the projectors and clock
  // following the cursor, and the choice of in-place editing for the new
  // cell. Their owners set them.
  std::function<void(int col, int row)> onCursorFollow;
  std::function<void(int col, int row)> onChooseEditing;

  // The handler of a cursor move from (c0, r0) to (col, row).
  void MGridSelectCell(int col, int row, int c0, int r0);

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  CueGridModel* model_ = nullptr;
};

}  // namespace lumora
