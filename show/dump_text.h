// The text form of cues: one line per grid row, the row's eleven cell
// texts separated by tabs, as lmrtool dump prints a show and the clipboard
// carries copied rows. Reading it back gives the records again, so a show
// can be kept as text (in version control, a spreadsheet, an editor) and
// rebuilt from it.
//
// What no cell shows cannot come back from the text; reading puts there:
// a type number above 15 (shown as nothing) becomes a blank cue; a
// parameter or level that the cue's type does not show, or beyond the
// names a type has, becomes 0; a CTRL protocol above 3 becomes 0; the
// comment's bytes after a NUL are lost (the comment is padded with blanks);
// the sort scratch number (kept in the file, used only while sorting)
// becomes 0, as in a new cue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ui_language.h"
#include "show/cue_table.h"

namespace lumora {

// Rows first..last of the grid (cues, the entry row at CueCount) as text
// lines, each ending in '\n'.
std::string DumpRows(const CueTable& table, int first, int last, bool timeFormatSeconds);

// The whole show: every cue, the entry row, then the cue count line
// ("[0003]"), the form of lmrtool dump.
std::string DumpShow(const CueTable& table, bool timeFormatSeconds);

// Why a text could not be read.
enum class DumpReadError {
  None,
  Empty,          // no line at all
  FieldCount,     // more than eleven fields
  BadWaitMark,    // neither "X" nor empty
  Time,           // no time in either form
  BadRelativeMark,  // neither "R" nor empty
  Type,           // no type name
  Target,         // not projector letters A..P (or a CTRL protocol)
  Param,          // no parameter value of the cue's type
  Level,          // no level value of the cue's type
  Comment,        // longer than 20 characters
  BadBlockMark,   // neither "*" nor empty
  EntryRow,       // the row before the count line is not blank
  CountMismatch,  // the count line does not match the rows
  TooManyCues,    // more than the table holds
};

struct DumpReadResult {
  std::vector<CueRecord> Cues;
  // True when the text ended in a count line (a whole show's dump).
  bool WholeShow = false;
  DumpReadError Error = DumpReadError::None;
  int ErrorLine = 0;  // 1-based, with Error
  bool Ok() const { return Error == DumpReadError::None; }
};

// Reads text in either time form (a time with ':' is the minutes form,
// one without the seconds form). Lines may end in CR LF; fields missing at
// the end of a line (a spreadsheet drops empty ones) count as empty, and
// blanks around a field do not matter except in the comment. A whole
// show's dump (its count line last) has the entry row before the count
// line; it must be blank and the count must match. Text that is no dump
// form fails at its first line that cannot be read. At most MaxCueCount
// cues.
DumpReadResult ReadDumpText(std::string_view text);

// A failed read as the user sees it: "line 3: no cue type 'ALTX'" in the
// user's language, with the line's text (cut to 40 characters).
std::string DumpReadErrorText(const DumpReadResult& result, std::string_view text, UiLanguage lang);

}  // namespace lumora
