/*
 * Turns a cursor move into controller commands and the matching projector model state, both worked
 * out from the same span of records. The span is one longer than the cue count, so it takes in the
 * entry row's record.
 */
#include "editor/cursor_follow.h"

#include <span>

namespace lumora {

CursorFollow::CursorFollow(const CueTable& table, ControllerLink& link, ProjectorModel& model, ShowClock& clock,
                           std::function<bool()> playMode, std::function<void(ShowTime)> locateClock)
    : table_(table),
      link_(link),
      model_(model),
      clock_(clock),
      playMode_(std::move(playMode)),
      locateClock_(std::move(locateClock)) {}

void CursorFollow::Perform(int row) {
  const std::uint16_t n = table_.CueCount();
  std::span<const CueRecord> records(&table_[0], static_cast<std::size_t>(n) + 1);
  SendCue(link_, records, n, static_cast<std::uint16_t>(row));
  ApplyCueAt(model_, records, n, static_cast<std::uint16_t>(row), clock_);
}

void CursorFollow::FollowCursor(int r0, int row) {
  if (playMode_ && playMode_()) return;
  const std::uint16_t n = table_.CueCount();
  if (row < 0 || row > n) return;
  if (row != r0) {
    // Without the r0 >= 0 test, a move from -1 to row 0 would pass for one row down and perform
    // row -1.
    if (r0 >= 0 && row == r0 + 1) {
      Perform(r0);
    } else if (r0 >= 0 && row == r0 + 2) {
      Perform(r0);
      Perform(r0 + 1);
    } else {
      std::span<const CueRecord> records(&table_[0], static_cast<std::size_t>(n) + 1);
      ResyncController(link_, records, n, static_cast<std::uint16_t>(row));
      ReplayTo(model_, records, n, static_cast<std::uint16_t>(row));
    }
  }
  // A cue at time 500 puts the clock at 499, one at 0 leaves it at 0; the entry row doesn't move
  // it.
  if (row < n && locateClock_) locateClock_(Clamp(table_[row].Time - 1, 0, MaxShowTime));
}

}  // namespace lumora
