// The show clock: the one time against which cues are dispatched and which
// the clock panel shows. It lives in the 10 ms counter (ShowTimeOfCounter);
// this class adds the clock source and the time-code jump flag and
// is what the reply parser, the projector model and the editor see.
//
//   SetClock(t)           set the clock, raising the jump flag for a move of
//                         more than JumpSteps (0.5 s)
//   ResyncClock(replies)  pull the clock to the controller's ReceivedTime:
//                         up to 3 s ahead is left alone, behind never
//   SelectClockSource(v)  one of show/clock_source.h's values;
//                         in Play mode the clock runs for TC int and
//                         cadenz AV and stands for the others
//   ResetClock(replies)   the clock reset button: SetClock(0), then
//                         ReceivedTime 0
#pragma once

#include <cstdint>

#include "controller/replies.h"
#include "playback/clock_counter.h"
#include "show/clock_source.h"
#include "show/show_time.h"

namespace lumora {

class ShowClockState final : public ReplyClock {
 public:
  explicit ShowClockState(ClockCounter& counter, std::uint8_t source = 0) : counter_(counter), source_(source & 3) {}

  // ShowTime of the counter, truncated toward zero (-3 shows 0, -5 shows -1).
  ShowTime Now() { return ShowTimeOfCounter(counter_.Read()); }
  ClockCounter& Counter() { return counter_; }

  // ShowClock / ReplyClock
  std::int32_t ReadCounter() override { return counter_.Read(); }
  void SetClock(std::int32_t show_time) override;
  std::uint8_t CurrentClockSource() override { return source_; }
  void SetCounter(std::int32_t counter) override { counter_.Set(counter); }
  bool ClockOn() override { return counter_.IsOn(); }
  void FlagTimecodeJump() override { jump_ = true; }

  // Sets the source (taken & 3) and switches the clock on when playing
  // with TC int or cadenz AV, off otherwise.
  void SelectClockSource(std::uint8_t source, bool play_mode);
  // True when the source lets the program's own clock run in Play mode
  // (and so lets wait marks hold it): TC int and cadenz AV.
  bool RunsOwnClock() const { return lumora::RunsOwnClock(source_); }

  // The jump flag, as the display timer takes it: read and cleared.
  bool TakeJumpFlag() {
    bool j = jump_;
    jump_ = false;
    return j;
  }
  bool JumpFlag() const { return jump_; }

 private:
  ClockCounter& counter_;
  std::uint8_t source_;
  bool jump_ = false;
};

// The clock reset button: SetClock(0) (a reset from more than 0.5 s reports
// a jump), then ReceivedTime 0.
void ResetClock(ShowClockState& clock, ControllerReplies& replies);

// The WAVE source: the counter from the wave's read position in
// milliseconds (p div 10 + 2, no jump detection).
void SetClockFromWave(ShowClockState& clock, std::int64_t position_ms);

}  // namespace lumora
