#include "playback/show_clock.h"

namespace lumora {

void ShowClockState::SetClock(std::int32_t show_time) {
  const ShowTime c = Now();
  // Exactly JumpSteps either way is no jump. In 64 bits, so that far-off
  // values cannot overflow the comparison.
  const std::int64_t diff = std::int64_t{show_time} - c;
  if (diff > JumpSteps || diff < -JumpSteps) jump_ = true;
  counter_.Set(static_cast<std::int32_t>(CounterOfShowTime(show_time)));
}

void ShowClockState::SelectClockSource(std::uint8_t source, bool play_mode) {
  source_ = source & 3;
  counter_.SetOn(play_mode && RunsOwnClock());
}

void ResetClock(ShowClockState& clock, ControllerReplies& replies) {
  clock.SetClock(0);
  replies.ReceivedTime = 0;
}

void SetClockFromWave(ShowClockState& clock, std::int64_t position_ms) {
  clock.SetCounter(static_cast<std::int32_t>(position_ms / 10 + 2));
}

}  // namespace lumora
