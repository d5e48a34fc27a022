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
  // following the cursor (from row r0 to row), and the choice of in-place
  // editing for the new cell. Their owners set them.
  std::function<void(int r0, int row)> onCursorFollow;
  std::function<void(int col, int row)> onChooseEditing;

  // The editing events of the grid; set by the editing wiring.
  // A character typed while no cell editor is open (Backspace is 8).
  std::function<void(char key)> onKeyPress;
  // Insert and Delete (Insert also while the cell editor is open).
  std::function<void(int key)> onKeyDown;
  // A mouse button went down on (col, row); true when it was handled and
  // the grid is to do nothing more with it.
  std::function<bool(Qt::MouseButton button, int col, int row)> onMouseDown;
  std::function<void(int col, int row)> onMouseMove;
  std::function<void()> onMouseUp;
  std::function<void()> onExit;
  // Whether a character goes to the cell editor in this cell.
  std::function<bool(int col, int row)> editsInPlace;

  // The widget-side parts of the key preview: ',' is '.' in the number
  // columns. Returns the key to use.
  QChar PreviewKey(QChar key) const;

  // The handler of a cursor move from (c0, r0) to (col, row).
  void MGridSelectCell(int col, int row, int c0, int r0);

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  CueGridModel* model_ = nullptr;
};

}  // namespace lumora
