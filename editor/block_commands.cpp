/*
 * Turns each menu command into the same sequence: ask through BlockDialogs or a message box, then
 * change the cue table through an operation that also redraws the grid. A cancelled dialog ends
 * the command before that operation. The mark range and the shift values are members, so the next
 * dialog gets them as the last one left them.
 */
#include "editor/block_commands.h"

#include "editor/block_texts.h"
#include "editor/clipboard_rows.h"
#include "show/show_file.h"

namespace lumora {

// All arguments except lang are kept as references, so they have to outlive this object.
BlockCommands::BlockCommands(CueTable& table, GridRefresh& grid, BlockCursor& cursor, BlockDialogs& dialogs,
                             MessageBoxService& messages, FileDialogService& files, UiLanguage lang,
                             const bool& timeFormatSeconds)
    : table_(table),
      grid_(grid),
      cursor_(cursor),
      dialogs_(dialogs),
      messages_(messages),
      files_(files),
      seconds_(timeFormatSeconds),
      lang_(lang) {}

void BlockCommands::Error(const char* text) { messages_.ShowMessage(MsgKind::Error, MsgButtons::Ok, text); }

void BlockCommands::MarkiereBlock1Click() {
  const std::uint16_t n = table_.CueCount();
  if (!dialogs_.MarkBlock(range_, n)) return;
  // Put in order here too, since the BlockDialogs interface promises neither from <= to nor a
  // range within the cue count.
  range_ = NormaliseMarkRange(range_, n);
  MarkBlock(table_, grid_, range_);
}

void BlockCommands::EntferneMarkierungen2Click() { RemoveBlockMarkers(table_, grid_); }

void BlockCommands::Abrufvorbereiten1Click() { PrepareSync(table_, grid_, SecondsForm()); }

void BlockCommands::LadeBlock1Click(bool atCurrentTime) {
  FileDialogRequest req;
  req.title = Pick(lang_, blocktext::LoadTitle);
  req.defaultExtension = "LMR";
  req.filter = Pick(lang_, blocktext::LoadFilter);
  req.mustExist = true;
  std::string path = files_.OpenFile(req);
  if (path.empty()) return;
  // The file is read into a separate vector, so a file that is refused leaves the table as it was.
  std::vector<CueRecord> block;
  BlockReadStatus status = ReadBlockFile(path, table_.CueCount(), block);
  if (status != BlockReadStatus::Ok) {
    Error(BlockReadText(status));
    return;
  }
  PlaceLoadedBlock(table_, grid_, block, atCurrentTime, cursor_.CurrentRow());
}

void BlockCommands::LoadDroppedBlock(const std::string& path, int row) {
  std::vector<CueRecord> block;
  BlockReadStatus status = ReadBlockFile(path, table_.CueCount(), block);
  if (status != BlockReadStatus::Ok) {
    Error(BlockReadText(status));
    return;
  }
  // Asked only once the file has been read, so a refused file brings up the error alone. Yes moves
  // the block to the time of row, No keeps the cues' own times.
  const MsgAnswer where =
      messages_.ShowMessage(MsgKind::Confirmation, MsgButtons::YesNoCancel, PasteTimeQuestion(lang_));
  if (where == MsgAnswer::Cancel) return;
  PlaceLoadedBlock(table_, grid_, block, where == MsgAnswer::Yes, row);
}

void BlockCommands::LscheBlock1Click() {
  if (table_.CueCount() == 0) return;
  if (messages_.ShowMessage(MsgKind::Confirmation, MsgButtons::YesNo, Pick(lang_, blocktext::DeleteQuestion)) !=
      MsgAnswer::Yes) {
    return;
  }
  // DeleteBlock closes the gaps but leaves the cue count alone; until SetCueCount(k) the table
  // still counts the old rows at its end.
  std::uint16_t k = DeleteBlock(table_);
  // The cursor goes home before the rows shrink, so it never points past
  // the last row.
  cursor_.ResetTo(0, 1);
  table_.SetCueCount(k);
  table_.SortCues();
  grid_.RefreshRowsFrom(0);
}

void BlockCommands::VerschiebeBlock1Click() {
  if (!dialogs_.Shift(shift_, Pick(lang_, blocktext::ShiftCaption))) return;
  table_.SetModified(true);
  // False means that no cue was moved, as ShiftBlock tests all marked cues before it changes one.
  if (!ShiftBlock(table_, grid_, shift_.Signed())) Error(Pick(lang_, blocktext::ShiftRefused));
}

void BlockCommands::KopiereBlock2Click() {
  table_.SetModified(true);
  // CopyBlock checks only the times, so the room for the copies has to be tested here.
  if (!BlockCopyFits(table_)) {
    Error(NoMemoryText);
    return;
  }
  if (!dialogs_.Shift(shift_, Pick(lang_, blocktext::CopyCaption))) return;
  if (!CopyBlock(table_, grid_, shift_.Signed())) Error(Pick(lang_, blocktext::CopyRefused));
}

void BlockCommands::Blockverl1Click() { ChangeLength(false); }
void BlockCommands::dtomitEndzeitang1Click() { ChangeLength(true); }

void BlockCommands::ChangeLength(bool askEndTime) {
  StretchSpan span = FindStretchSpan(table_);
  if (!span.enough) {
    Error(Pick(lang_, blocktext::BlockTooSmall));
    return;
  }
  // The offset changes only what the dialog shows. With the first marked cue at 1000 and a length
  // of 400 it shows 1400 instead of 400, while newLength remains a length.
  const ShowTime offset = askEndTime ? table_[span.first].Time : 0;
  StretchBar bar = SetupStretchBar(span.length);
  ShowTime newLength = 0;
  if (!dialogs_.Stretch(bar, offset, newLength)) return;
  StretchBlock(table_, grid_, span, newLength);
}

}  // namespace lumora
