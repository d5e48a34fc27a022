// What the message bar says about the LTC input, tick by tick, in the way
// the program's other time-code messages are shown: a change is told once
// and then held for ten display ticks.
//
//   locked (fps)  the signal was found, or its rate changed
//   lost          no valid frame for three frame times
//   jump          a frame far off the run, or the code running backwards
//                 (told at every tick in which it ran backwards)
//   warning       the set rate is not the signal's; told when it starts
//
// Only while the clock source is TC ext: under another source the signal
// moves nothing, and its state is told again once TC ext is chosen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/ui_language.h"
#include "timecode/ltc_receiver.h"

namespace lumora {

// What the receiver says at one display tick.
struct LtcTickState {
  std::vector<LtcState> FrameStates;  // of the frames read since the last tick
  LtcState State = LtcState::Lost;    // the follower's now
  std::optional<LtcRate> SignalRate;
  bool FpsMismatch = false;
  LtcFpsSetting Setting;
};

class LtcStatusReport {
 public:
  explicit LtcStatusReport(UiLanguage language) : language_(language) {}
  // The text to hold in the message bar at this tick, if any.
  std::optional<std::string> Tick(const LtcTickState& now, bool follows_tc_ext);

 private:
  UiLanguage language_;
  // What was last told: Lost or Locked at a rate (a jump is an event).
  std::optional<LtcState> told_;
  std::optional<LtcRate> toldRate_;
  bool mismatchTold_ = false;
};

}  // namespace lumora
