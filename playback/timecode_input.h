// Where an outside time code enters the show clock when it does not come
// from the controller's replies (an LTC signal): the same full time-code
// message the controller's Z reply is, with the same rule (a move of more
// than 10 steps is a jump, then the clock correction), and a way to say
// that the code runs backwards, which is a jump at every frame however
// small the step. Only the clock source "TC ext" follows it.
//
// A source that stops simply sends nothing more: the clock then stands,
// and autoplay returns to Edit as for a stopped tape.
//
// The clock takes the code in its 50 ms steps; an LTC source also knows
// where it stands to the millisecond. Said before a display tick, that
// lets the tick place each cue on the line by time, as the own clock's
// cues are, instead of counting from the clock's step.
#pragma once

#include <cstdint>
#include <optional>

#include "controller/replies.h"
#include "playback/show_clock.h"
#include "show/show_time.h"

namespace lumora {

class TimecodeInput {
 public:
  virtual ~TimecodeInput() = default;
  // The source stands at show time t now.
  virtual void FullTimecode(ShowTime t) = 0;
  // The source ran backwards since the last message.
  virtual void TimecodeBackwards() = 0;
  // The source stands at show time show_ms at at_us (CLOCK_MONOTONIC) and
  // runs on at real speed; for the next display tick only.
  virtual void TimecodeStandsAt(double show_ms, std::int64_t at_us) = 0;
};

// Where an outside time code stood at a moment, to the millisecond.
struct TimecodeAnchor {
  double ShowMs = 0;
  std::int64_t AtUs = 0;
};

// The show clock's side: the controller's reply state and the clock.
class ShowClockTimecodeInput final : public TimecodeInput {
 public:
  ShowClockTimecodeInput(ControllerReplies& replies, ReplyClock& clock) : replies_(replies), clock_(clock) {}
  void FullTimecode(ShowTime t) override {
    if (clock_.CurrentClockSource() == ClockSourceTcExt) TakeFullTimecode(replies_, clock_, t);
  }
  void TimecodeBackwards() override {
    if (clock_.CurrentClockSource() == ClockSourceTcExt) clock_.FlagTimecodeJump();
  }
  void TimecodeStandsAt(double show_ms, std::int64_t at_us) override {
    if (clock_.CurrentClockSource() == ClockSourceTcExt) anchor_ = TimecodeAnchor{show_ms, at_us};
  }
  // What the tick takes: the anchor said since the last tick, if any.
  std::optional<TimecodeAnchor> TakeAnchor() {
    std::optional<TimecodeAnchor> a = anchor_;
    anchor_.reset();
    return a;
  }

 private:
  ControllerReplies& replies_;
  ReplyClock& clock_;
  std::optional<TimecodeAnchor> anchor_;
};

}  // namespace lumora
