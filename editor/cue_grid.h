// MGrid: the cue list widget. It shows the model's texts, keeps the cursor
// and, on every cursor move, draws the cell being left again from its
// record (MGridSelectCell) before the actions that follow the cursor.
#pragma once

#include <QTableView>

namespace lumora {

class CueCellDelegate;
class CueGridModel;

// What the grid's events do: the editing that owns the grid's cursor,
// keys and mouse. NoGridEvents leaves the grid a plain table view.
class CueGridEvents {
 public:
  virtual ~CueGridEvents() = default;
  // After the cell being left was redrawn: the projectors and clock
  // following the cursor (from row r0 to row), then the choice of in-place
  // editing for the new cell.
  virtual void CursorMoved(int r0, int row) = 0;
  virtual void ChooseEditing(int col, int row) = 0;
  // A character typed while no cell editor is open (Backspace is 8); false
  // when not taken, and the table view has it.
  virtual bool KeyPress(char key) = 0;
  // Insert and Delete (Insert also while the cell editor is open); false
  // when not taken.
  virtual bool KeyDown(int key) = 0;
  // A mouse button went down on (col, row), moved over it, came up.
  virtual void MouseDown(Qt::MouseButton button, int col, int row) = 0;
  virtual void MouseMove(int col, int row) = 0;
  virtual void MouseUp() = 0;
  // The grid lost the focus.
  virtual void Exit() = 0;
  // Whether a character goes to the cell editor in this cell.
  virtual bool EditsInPlace(int col, int row) = 0;
};

class NoGridEvents final : public CueGridEvents {
 public:
  void CursorMoved(int, int) override {}
  void ChooseEditing(int, int) override {}
  bool KeyPress(char) override { return false; }
  bool KeyDown(int) override { return false; }
  void MouseDown(Qt::MouseButton, int, int) override {}
  void MouseMove(int, int) override {}
  void MouseUp() override {}
  void Exit() override {}
  bool EditsInPlace(int, int) override { return false; }
};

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

  // The editing that owns the grid's events, for as long as it lives
  // (nullptr when it goes: the grid is a plain table view again).
  void SetEvents(CueGridEvents* events) { events_ = events ? events : &none_; }
  CueGridEvents& Events() const { return *events_; }

  // The widget-side parts of the key preview: ',' is '.' in the number
  // columns. Returns the key to use.
  QChar PreviewKey(QChar key) const;

  // The handler of a cursor move from (c0, r0) to (col, row).
  void MGridSelectCell(int col, int row, int c0, int r0);

  // The grid's own cell painter, in use whenever no editing has put its
  // own (derived) one in its place.
  CueCellDelegate* CellPainter() const { return painter_; }

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void RowCountChanged(int oldCount, int newCount);
  // Draws again what shows whether the grid has the focus: the cursor's
  // cell, the selected cells and the frame.
  void RepaintFocusLook();

  CueGridModel* model_ = nullptr;
  CueCellDelegate* painter_ = nullptr;
  NoGridEvents none_;
  CueGridEvents* events_ = &none_;
};

}  // namespace lumora
