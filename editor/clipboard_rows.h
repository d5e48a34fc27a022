// The rows that Cut, Copy and Paste carry, without Qt. Copied rows travel
// in two forms: as text in the dump form (so that a text editor or a
// spreadsheet shows them and can give them back) and as the bytes a block
// file holds (so that another Lumora gets every field, also those no cell
// shows). Pasting prefers the bytes and reads the text otherwise; the rows
// then go in as a loaded block does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ui_language.h"
#include "editor/grid_refresh.h"
#include "show/cue_table.h"

namespace lumora {

// The private clipboard type of the block-file form.
inline constexpr const char* CueRowsMimeType = "application/x-lumora-cues";

// The rows a Copy or Cut takes: every cue with a block mark, or else the
// current row when it is a cue (nothing on the entry row).
std::vector<int> RowsToCopy(const CueTable& table, int currentRow);

struct CopiedRows {
  std::string Text;                // the dump form, one line per row
  std::vector<std::uint8_t> Cues;  // the block-file form
};
CopiedRows CopyRows(const CueTable& table, const std::vector<int>& rows, bool timeFormatSeconds);

// Removes the rows (as Cut does after copying them).
void RemoveRows(CueTable& table, GridRefresh& grid, const std::vector<int>& rows);

struct PasteRead {
  std::vector<CueRecord> Cues;
  std::string Error;  // for the user, in their language; empty when read
};
// What the clipboard holds, as records to paste behind cueCount cues.
// cues is the block-file form (empty when the clipboard has none), text
// the plain text.
PasteRead ReadPaste(const std::vector<std::uint8_t>& cues, std::string_view text, std::uint16_t cueCount,
                    UiLanguage lang);

// The question before pasting: at the current row's time (Yes) or at the
// rows' own times (No).
std::string PasteTimeQuestion(UiLanguage lang);

}  // namespace lumora
