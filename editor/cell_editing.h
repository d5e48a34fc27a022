// Editing a cue in its grid row: which cells open the in-place editor, the
// masks and starting texts of that editor, how its text is written back
// into the record, and the single keys that edit every other cell. The
// grid widget only forwards its events here; the rules know no widget.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "editor/grid_refresh.h"
#include "editor/undo_steps.h"
#include "show/cue_table.h"

namespace lumora {

// The user's last choices, which fill a cue whose type has just been set.
// One set per program run.
struct RememberedValues {
  std::uint8_t LastRate = 0;         // Param of ALTN, DISS, FADE (set by the rate popup)
  std::uint8_t LastFadeLevel = 5;    // 50 %
  std::uint8_t LastPulseParam = 2;   // 0.3 s dark phase
  std::uint8_t LastPulseLevel = 2;   // 0.3 s light phase
  std::uint8_t LastCtrlData = 0xCD;  // never changes
};

inline constexpr char BackspaceKey = 8;

// Upper-cases the text; each hex digit shifts the value one digit left,
// anything else is skipped; the result is at most max.
std::int32_t ParseHexField(std::string_view text, std::int32_t max);

// Whether the cell of a row of this type is typed into with the editor
// (true) or edited by single keys (false).
bool EditsInPlace(int col, std::uint8_t type);

// The edit mask in the grid's own notation: '0' a digit, 'A' a letter or
// digit, ':' the time separator, anything else a literal. Empty: free text.
std::string EditMask(int col, std::uint8_t type, bool timeFormatSeconds);

// Slide position 0..80 of a projector, for the TRAY proposal.
using SlideNumberFn = std::function<std::uint8_t(int projector)>;

class CellEditing {
 public:
  // A whole cell edit, from opening the editor to closing it, and each
  // single key are undo steps of steps (none without a recorder).
  CellEditing(CueTable& table, GridRefresh& grid, RememberedValues& remembered, const bool& timeFormatSeconds,
              SlideNumberFn slideNumber, StepRecorder* steps = nullptr);

  std::string GetEditMask(int col, int row) const;
  // The editor's starting text (nullopt: none supplied). Opening the editor
  // counts as a change: the entry row is committed and the show modified.
  std::optional<std::string> GetEditText(int col, int row);
  // The editor's current text (UTF-8), on every change and once more when
  // the editor closes.
  void SetEditText(int col, int row, std::string_view text);
  // The editor closed (after its last SetEditText): the edit is one step.
  void EditorClosed();
  // Esc in the editor: the table goes back to how it was when the editor
  // opened, and no step is left. False when there is nothing to take back.
  bool CancelEdit();

  // A key typed while the cell is not being edited in place. Returns true
  // when the cursor is to move one column to the right (after a type letter).
  bool KeyPress(int col, int row, char key);

  // Toggles projector bit 0..15 of a cue's target; when that projector is
  // then the only one of a TRAY cue, its next slide is proposed as Param.
  void ToggleTarget(int row, int bit);

 private:
  void Commit();
  bool TypeKey(CueRecord& cue, int row, char k);
  void TargetKey(CueRecord& cue, int row, char k);

  CueTable& table_;
  GridRefresh& grid_;
  RememberedValues& remembered_;
  const bool& timeFormatSeconds_;
  SlideNumberFn slideNumber_;
  StepRecorder* steps_;
};

// The starting text of a cell (nullopt when none is supplied), without the
// commit that GetEditText adds.
std::optional<std::string> StartText(const CueTable& table, int col, int row, bool timeFormatSeconds);

}  // namespace lumora
