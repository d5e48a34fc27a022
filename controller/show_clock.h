// The show clock as the controller link and the projector model see it.
// The playback engine implements it on top of LMRTIME's counter; tests use
// a plain value.
#pragma once

#include <cstdint>

#include "show/clock_source.h"

namespace lumora {

class ShowClock {
 public:
  virtual ~ShowClock() = default;
  // The clock counter in 10 ms units (READTIMECODE); ShowTimeOfCounter
  // gives the ShowTime.
  virtual std::int32_t ReadCounter() = 0;
  // Sets the clock to a ShowTime and raises the time-code jump flag when it
  // moves by more than JumpSteps (SetClock of the playback engine).
  virtual void SetClock(std::int32_t show_time) = 0;
  // The clock source now chosen (show/clock_source.h).
  virtual std::uint8_t CurrentClockSource() = 0;
};

}  // namespace lumora
