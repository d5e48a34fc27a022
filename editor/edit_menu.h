// The Edit menu: Undo and Redo of the edit history, Cut, Copy and Paste of
// the marked rows (or the current row) through the system clipboard, with
// their keys. Nothing here runs in Play mode, as no other editing does.
#pragma once

#include <QObject>
#include <vector>

#include "base/ui_language.h"
#include "base/ui_services.h"
#include "editor/grid_refresh.h"
#include "editor/undo_stack.h"
#include "show/cue_table.h"

class QAction;
class QMimeData;
class QWidget;

namespace lumora {

class CueGrid;

// The grid's cursor for the edit history: read when a step begins and
// ends, put back when it is undone or redone (which moves the projectors
// with the cursor, as any jump does).
class GridCursorPlace : public CursorPlace {
 public:
  explicit GridCursorPlace(CueGrid& grid, const CueTable& table) : grid_(grid), table_(table) {}
  GridCursor Cursor() const override;
  void PlaceCursor(GridCursor cursor) override;

 private:
  CueGrid& grid_;
  const CueTable& table_;
};

struct EditMenuEntries {
  QAction* Undo = nullptr;
  QAction* Redo = nullptr;
  QAction* Cut = nullptr;
  QAction* Copy = nullptr;
  QAction* Paste = nullptr;
};

class EditMenu : public QObject {
  Q_OBJECT
 public:
  // window gets the keys, so that they work with the menu closed.
  EditMenu(CueGrid& grid, CueTable& table, GridRefresh& refresh, EditHistory& history, MessageBoxService& messages,
           UiLanguage lang, const bool& timeFormatSeconds, const bool& playMode, QWidget* window);

  void Connect(const EditMenuEntries& entries);

  void Undo();
  void Redo();
  void Copy();
  void Cut();
  void Paste();
  // The rows of a clipboard (or a drop) inserted at the current row after
  // the question of their times; a refusal is shown in a message box.
  void PasteFrom(const QMimeData& data);

 private:
  void UpdateTexts();

  CueGrid& grid_;
  CueTable& table_;
  GridRefresh& refresh_;
  EditHistory& history_;
  MessageBoxService& messages_;
  UiLanguage lang_;
  const bool& seconds_;
  const bool& playMode_;
  QWidget* window_;
  EditMenuEntries entries_;
};

}  // namespace lumora
