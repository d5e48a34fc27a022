// The operations of the Block Functions menu on the cue table: marking,
// unmarking, preparing marked cues for live call-up, placing a loaded
// block file, deleting, shifting, copying and stretching the marked block.
// They know nothing of dialogs or widgets: the menu's commands
// (block_commands.h) ask the user and then call these.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/grid_refresh.h"
#include "show/cue_table.h"
#include "show/show_time.h"

namespace lumora {

// The two line numbers of the mark dialog, kept for the program run.
struct MarkRange {
  std::uint16_t from = 0;
  std::uint16_t to = 0;
};

// The mark dialog's OK: both ends limited to 0..cueCount, then ordered.
MarkRange NormaliseMarkRange(MarkRange range, std::uint16_t cueCount);
// Marks cues from..to (inclusive, line numbers) and unmarks every other
// cue, commits the entry row and sets Modified. Nothing in an empty show.
void MarkBlock(CueTable& table, GridRefresh& grid, MarkRange range);
// Clears every mark, the entry row's included; sets Modified.
void RemoveBlockMarkers(CueTable& table, GridRefresh& grid);

// The latest time the time column can show: 86399.95 s in the seconds
// form, 99:59.95 in the minutes form.
ShowTime LatestDisplayTime(bool timeFormatSeconds);
// Moves every marked or relative cue as late as it can go without passing
// the cue after it; a run of relative cues moves as one. Keeps the order,
// so no sort. Sets Modified.
void PrepareSync(CueTable& table, GridRefresh& grid, bool timeFormatSeconds);

// Puts the records of a block file (already read and checked against the
// 2000-cue limit) behind the cues, marked as the new block, the old marks
// cleared. atCursor: the block's first cue goes to the time of the cue on
// cursorRow (to 0 when that is the entry row or the show is empty), the
// others keep their distance to it. Sorts by time, existing cues first on
// equal times; sets Modified.
void PlaceLoadedBlock(CueTable& table, GridRefresh& grid, const std::vector<CueRecord>& block, bool atCursor,
                      int cursorRow);

// Removes the marked cues; returns the count left. Sets Modified. The
// caller puts the cursor on line 0 before the refresh it asks for.
std::uint16_t DeleteBlock(CueTable& table);

// Number of cues with BlockMark.
std::uint16_t MarkedCount(const CueTable& table);
// True when every marked cue's time plus amount stays in 0..MaxShowTime.
bool BlockShiftFits(const CueTable& table, ShowTime amount);
// Moves every marked cue by amount and sorts. False (nothing moved) when
// a time would leave 0..MaxShowTime.
bool ShiftBlock(CueTable& table, GridRefresh& grid, ShowTime amount);
// True when copies of the marked cues still fit below the 2000-cue limit.
bool BlockCopyFits(const CueTable& table);
// Writes a copy of every marked cue, moved by amount, behind the cues; the
// copies carry the marks, their originals lose them. False (nothing
// copied) when a copy's time would leave 0..MaxShowTime. The caller
// checked BlockCopyFits.
bool CopyBlock(CueTable& table, GridRefresh& grid, ShowTime amount);

// The marked block as the length change sees it.
struct StretchSpan {
  bool enough = false;  // at least two marked cues
  int first = 0;        // index of the first and last marked cue
  int last = 0;
  ShowTime length = 0;  // Time[last] - Time[first]
};
StretchSpan FindStretchSpan(const CueTable& table);

// The length dialog's bar for a block of length L: its step (1, 20 or
// 200 steps a position), its position for L and its range from half to
// double the length.
struct StretchBar {
  ShowTime length = 0;  // L, the block's length now
  std::int32_t step = 1;
  std::int32_t position = 0;
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
};
StretchBar SetupStretchBar(ShowTime length);

// value × num / den to the nearest integer, an exact half to the even
// neighbour; den > 0. Exact for any 32-bit inputs.
std::int64_t RoundedRatio(std::int64_t value, std::int64_t num, std::int64_t den);

// Scales the marked cues between first and last about the first one to
// the new length and sorts; unmarked cues there keep their times. Does
// nothing when newLength <= 0 or the block has no length. Sets Modified.
void StretchBlock(CueTable& table, GridRefresh& grid, const StretchSpan& span, ShowTime newLength);

}  // namespace lumora
