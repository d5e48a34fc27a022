// Where an outside time code enters the show clock when it does not come
// from the controller's replies (an LTC signal): the same full time-code
// message the controller's Z reply is, with the same rule (a move of more
// than 10 steps is a jump, then the clock correction), and a way to say
// that the code runs backwards, which is a jump at every frame however
// small the step. Only the clock source "TC ext" follows it.
//
// A source that stops simply sends nothing more: the clock then stands,
// and autoplay returns to Edit as for a stopped tape.
#pragma once

#include <cstdint>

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

 private:
  ControllerReplies& replies_;
  ReplyClock& clock_;
};

}  // namespace lumora
