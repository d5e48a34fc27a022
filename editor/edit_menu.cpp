/*
 * Carries out undo, redo, cut, copy and paste on the cue table, with the grid's cursor choosing
 * the rows. Connect ties the menu's actions to the commands, and from then on each change of the
 * history renews the Undo and Redo entries. Play mode is tested when a command runs and not in the
 * actions' enabled state, so a shortcut pressed during Play simply does nothing.
 */
#include "editor/edit_menu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QWidget>
#include <algorithm>
#include <string>

#include "editor/block_ops.h"
#include "editor/clipboard_rows.h"
#include "editor/cue_grid.h"
#include "show/grid_text.h"

namespace lumora {

GridCursor GridCursorPlace::Cursor() const { return {grid_.CurrentRow(), grid_.CurrentCol()}; }

// A remembered cursor may lie past the end once cues are gone: row 12 in a table of 10 cues
// becomes row 10, the entry row.
void GridCursorPlace::PlaceCursor(GridCursor cursor) {
  const int row = std::clamp(cursor.Row, 0, static_cast<int>(table_.CueCount()));
  const int col = std::clamp(cursor.Col, 0, GridColumnCount - 1);
  grid_.SetCurrentCell(row, col);
}

EditMenu::EditMenu(CueGrid& grid, CueTable& table, GridRefresh& refresh, EditHistory& history,
                   MessageBoxService& messages, UiLanguage lang, const bool& timeFormatSeconds, const bool& playMode,
                   QWidget* window)
    : QObject(window),
      grid_(grid),
      table_(table),
      refresh_(refresh),
      history_(history),
      messages_(messages),
      lang_(lang),
      seconds_(timeFormatSeconds),
      playMode_(playMode),
      window_(window) {
  connect(&history_, &EditHistory::changed, this, &EditMenu::UpdateTexts);
}

// To be called once: a second call with the same actions would connect them again, and one key
// press would run the command twice. Entries may be null and are then passed over.
void EditMenu::Connect(const EditMenuEntries& entries) {
  entries_ = entries;
  struct Wiring {
    QAction* action;
    QList<QKeySequence> keys;
    void (EditMenu::*run)();
  };
  const Wiring wiring[] = {
      {entries.Undo, {QKeySequence(Qt::CTRL | Qt::Key_Z)}, &EditMenu::Undo},
      {entries.Redo, {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
       &EditMenu::Redo},
      {entries.Cut, {QKeySequence(Qt::CTRL | Qt::Key_X)}, &EditMenu::Cut},
      {entries.Copy, {QKeySequence(Qt::CTRL | Qt::Key_C)}, &EditMenu::Copy},
      {entries.Paste, {QKeySequence(Qt::CTRL | Qt::Key_V)}, &EditMenu::Paste},
  };
  for (const Wiring& w : wiring) {
    if (w.action == nullptr) continue;
    w.action->setShortcuts(w.keys);
    // The keys act in the whole window, also with the menu closed; the
    // cell editor keeps its own Ctrl+Z and the others while it is open.
    w.action->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only through a widget its action belongs to, so the window gets the action
    // as well as the menu.
    window_->addAction(w.action);
    connect(w.action, &QAction::triggered, this, w.run);
  }
  // The history may have signalled before the entries were known, so their texts are set here for
  // the first time.
  UpdateTexts();
}

void EditMenu::UpdateTexts() {
  if (entries_.Undo) {
    entries_.Undo->setText(history_.UndoText());
    entries_.Undo->setEnabled(history_.CanUndo());
  }
  if (entries_.Redo) {
    entries_.Redo->setText(history_.RedoText());
    entries_.Redo->setEnabled(history_.CanRedo());
  }
}

void EditMenu::Undo() {
  if (!playMode_) history_.Undo();
}

void EditMenu::Redo() {
  if (!playMode_) history_.Redo();
}

void EditMenu::Copy() {
  if (playMode_) return;
  const std::vector<int> rows = RowsToCopy(table_, grid_.CurrentRow());
  if (rows.empty()) return;
  const CopiedRows copied = CopyRows(table_, rows, seconds_);
  auto* data = new QMimeData;
  data->setText(QString::fromStdString(copied.Text));
  // The byte array takes its own copy of the cue bytes, which have to outlive the local result.
  data->setData(QString::fromLatin1(CueRowsMimeType),
                QByteArray(reinterpret_cast<const char*>(copied.Cues.data()), static_cast<int>(copied.Cues.size())));
  // The clipboard takes ownership of the data object, so it is not deleted here.
  QApplication::clipboard()->setMimeData(data);
}

void EditMenu::Cut() {
  if (playMode_) return;
  const std::vector<int> rows = RowsToCopy(table_, grid_.CurrentRow());
  if (rows.empty()) return;
  // Copy works out the rows again from the table and the cursor, so it must run before the rows
  // are removed.
  Copy();
  StepScope step(&history_.Recorder(), StepKind::Cut);
  RemoveRows(table_, refresh_, rows);
  table_.SetModified(true);
  // The cursor goes to the first row of the list, but not past the entry row: with rows 8 and 9
  // cut from 10 cues, 8 cues are left and row 8 is the entry row.
  const int row = std::min(rows.front(), static_cast<int>(table_.CueCount()));
  grid_.SetCurrentCell(row, grid_.CurrentCol());
}

void EditMenu::Paste() {
  if (playMode_) return;
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (data != nullptr) PasteFrom(*data);
}

void EditMenu::PasteFrom(const QMimeData& data) {
  // Both forms are handed to ReadPaste; a clipboard without cue rows gives an empty array here,
  // which leaves the text to read.
  const QByteArray raw = data.data(QString::fromLatin1(CueRowsMimeType));
  const std::vector<std::uint8_t> cues(raw.begin(), raw.end());
  const std::string text = data.hasText() ? data.text().toStdString() : std::string();
  const PasteRead read = ReadPaste(cues, text, table_.CueCount(), lang_);
  if (!read.Error.empty()) {
    messages_.ShowMessage(MsgKind::Error, MsgButtons::Ok, read.Error);
    return;
  }
  if (read.Cues.empty()) return;
  // As a loaded block: at their own times, or moved so that the first
  // lands on the current row's time.
  const MsgAnswer where = messages_.ShowMessage(MsgKind::Confirmation, MsgButtons::YesNoCancel, PasteTimeQuestion(lang_));
  // Cancel leaves before the step is opened, so neither the table nor the history is touched. Yes
  // and No both paste and differ only in the flag passed on below.
  if (where == MsgAnswer::Cancel) return;
  StepScope step(&history_.Recorder(), StepKind::Paste);
  PlaceLoadedBlock(table_, refresh_, read.Cues, where == MsgAnswer::Yes, grid_.CurrentRow());
}

}  // namespace lumora
