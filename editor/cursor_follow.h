// The projectors and the show clock following the grid cursor outside
// Play mode: one or two rows down performs the cues passed over, any other
// move rebuilds the state just before the new row, and the clock is put
// one step before the new cue.
#pragma once

#include <functional>

#include "controller/controller_commands.h"
#include "controller/projector_model.h"
#include "controller/show_clock.h"
#include "show/cue_table.h"
#include "show/show_time.h"

namespace lumora {

class CursorFollow {
 public:
  // locateClock takes the new clock time and decides from the clock
  // source whether it applies (the cadenz AV link's SendClockToCadenz).
  CursorFollow(const CueTable& table, ControllerLink& link, ProjectorModel& model, ShowClock& clock,
               std::function<bool()> playMode, std::function<void(ShowTime)> locateClock);

  // Before the cursor moves from row r0 to row `row`.
  void FollowCursor(int r0, int row);

 private:
  void Perform(int row);

  const CueTable& table_;
  ControllerLink& link_;
  ProjectorModel& model_;
  ShowClock& clock_;
  std::function<bool()> playMode_;
  std::function<void(ShowTime)> locateClock_;
};

}  // namespace lumora
