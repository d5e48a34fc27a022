// What every cell of the cue grid shows, computed from the records alone:
// the grid widget, lmrtool dump and the printout all take their texts from
// here. Texts come back as UTF-8 (the comment converted from Windows-1252).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "show/cue_table.h"

namespace lumora {

enum GridColumn : int {
  WaitMarkColumn = 0,
  TimeColumn = 1,
  RelativeMarkColumn = 2,
  TypeColumn = 3,
  TargetColumn = 4,
  ParamColumn = 5,
  LevelColumn = 6,
  GapColumn = 7,
  CommentColumn = 8,
  LineNumberColumn = 9,
  BlockMarkColumn = 10,
};
inline constexpr int GridColumnCount = 11;

// The display tables; a value beyond a table shows an empty text.
inline constexpr std::array<std::string_view, 16> CueTypeNames = {"    ", "ALTN", "DISS", "FADE", "PULS", "UNP ",
                                                                  "SNAP", "TRAY", "REL ", "HOME", "CTRL", "BACK",
                                                                  "NEXT", "VOLT", "ZOOM", "ESTB"};
inline constexpr std::array<std::string_view, 4> ControlNames = {"     ", "ASCII", "ESI  ", "RC5  "};
inline constexpr std::array<std::string_view, 11> FadeLevelNames = {"STP", " 10", " 20", " 30", " 40", " 50",
                                                                    " 60", " 70", " 80", " 90", "100"};
inline constexpr std::array<std::string_view, 11> PulseLengthNames = {" 0.1", " 0.2", " 0.3", " 0.4", " 0.5", " 0.6",
                                                                      " 0.7", " 0.8", " 0.9", " 1.0", " .05"};

// The text of cell (row, col): rows 0..CueCount-1 are cues, row CueCount
// the entry row; any other row or column gives the empty text. The time
// column uses the form timeFormatSeconds selects.
std::string CellText(const CueTable& table, int row, int col, bool timeFormatSeconds);

// The parts of CellText that need only the record. The in-place editor
// starts from the same parameter text.
std::string TargetText(const CueRecord& r);
std::string ParamText(const CueRecord& r);
std::string LevelText(const CueRecord& r);
// A CTRL data byte as its cells show it: " CD".
std::string DataByteText(std::uint8_t value);
// Time from cue row to the next one; five blanks for the last cue and the
// entry row.
std::string GapText(const CueTable& table, int row);
// The comment up to its first NUL, as UTF-8; a control character shows as
// its control picture (tab as U+2409, ESC as U+241B, DEL as U+2421).
std::string CommentText(const CueRecord& r);

// The key preview of the window: a ',' typed in the time, parameter, level
// or gap column arrives as '.', the decimal point of every number there.
char FormKeyPress(int col, char key);

// The cue count as the status line shows it: "[0012]".
std::string CueCountText(std::uint16_t count);

}  // namespace lumora
