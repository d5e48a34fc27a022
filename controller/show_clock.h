// The show clock as the controller link and the projector model see it.
// The playback engine implements it on top of LMRTIME's counter; tests use
// a plain value.
#pragma once

#include <cstdint>

namespace lumora {

class ShowClock {
 public:
  virtual ~ShowClock() = default;
  // The clock counter in 10 ms units (READTIMECODE); ShowTime = counter / 5.
  virtual std::int32_t ReadCounter() = 0;
  // Sets the clock to a ShowTime and raises the time-code jump flag when it
  // moves by more than 10 steps (SetClock of the playback engine).
  virtual void SetClock(std::int32_t show_time) = 0;
  // The clock source now chosen: 0 "TC ext", 1 "TC int", 2 "WAVE",
  // 3 "cadenz AV".
  virtual std::uint8_t CurrentClockSource() = 0;
};

inline constexpr std::uint8_t ClockSourceTcInt = 1;

}  // namespace lumora
