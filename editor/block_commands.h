// The Block Functions menu's commands: each asks what its dialog asks,
// reports a refusal in a message box and then runs its operation from
// block_ops.h. The dialogs are behind BlockDialogs, so the same commands
// run with the program's windows and in tests.
#pragma once

#include <functional>
#include <string>

#include "base/ui_language.h"
#include "base/ui_services.h"
#include "editor/block_ops.h"
#include "editor/grid_refresh.h"
#include "show/cue_table.h"

namespace lumora {

// The shift amount and its direction, shared by Shift and Copy and kept
// for the program run.
struct ShiftValues {
  ShowTime amount = 0;     // never negative
  bool backwards = false;  // the sign button shows "-"
  ShowTime Signed() const { return backwards ? -amount : amount; }
};

class BlockDialogs {
 public:
  virtual ~BlockDialogs() = default;
  // TMarkBlockDlg; range holds the last values and gets the new ones.
  // True on OK.
  virtual bool MarkBlock(MarkRange& range, std::uint16_t cueCount) = 0;
  // TShiftDlg with the caption given (UTF-8). True on OK.
  virtual bool Shift(ShiftValues& values, const std::string& caption) = 0;
  // TStretchDlg: the bar as set up, the offset shown with the length;
  // newLength gets step × position. True on OK.
  virtual bool Stretch(const StretchBar& bar, ShowTime offset, ShowTime& newLength) = 0;
};

// The grid's cursor as the block commands use it.
class BlockCursor {
 public:
  virtual ~BlockCursor() = default;
  virtual int CurrentRow() const = 0;
  // Cursor and top row to row, the cursor to col.
  virtual void ResetTo(int row, int col) = 0;
};

class BlockCommands {
 public:
  // timeFormatSeconds: the time form of the display (the options'
  // setting, read when used).
  BlockCommands(CueTable& table, GridRefresh& grid, BlockCursor& cursor, BlockDialogs& dialogs,
                MessageBoxService& messages, FileDialogService& files, UiLanguage lang, const bool& timeFormatSeconds);

  void MarkiereBlock1Click();
  void EntferneMarkierungen2Click();
  void Abrufvorbereiten1Click();
  // atCurrentTime: "Load Block at current time".
  void LadeBlock1Click(bool atCurrentTime);
  // A block file dropped onto the grid at row: read by the rules of Load
  // block, then placed at the cues' own times or moved to row's time, as
  // the paste's question lets the user choose.
  void LoadDroppedBlock(const std::string& path, int row);
  void LscheBlock1Click();
  void VerschiebeBlock1Click();
  void KopiereBlock2Click();
  void Blockverl1Click();
  void dtomitEndzeitang1Click();

  const ShiftValues& Shift() const { return shift_; }

 private:
  void ChangeLength(bool askEndTime);
  void Error(const char* text);
  bool SecondsForm() const { return seconds_; }

  CueTable& table_;
  GridRefresh& grid_;
  BlockCursor& cursor_;
  BlockDialogs& dialogs_;
  MessageBoxService& messages_;
  FileDialogService& files_;
  const bool& seconds_;
  UiLanguage lang_;
  MarkRange range_;
  ShiftValues shift_;
};

}  // namespace lumora
