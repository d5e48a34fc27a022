// A show clock that stands where a test puts it. SetClock moves it and
// counts a jump, as the engine does, for a move of more than 10 ShowTime
// steps.
#pragma once

#include <cstdint>

#include "controller/timecode_format.h"
#include "show/show_time.h"

namespace lumora::test {

struct TestClock final : FormatClock {
  std::int32_t counter = 0;
  std::uint8_t source = 0;
  bool running = false;
  int jumps = 0;
  std::int32_t ReadCounter() override { return counter; }
  void SetClock(std::int32_t t) override {
    const ShowTime now = ShowTimeOfCounter(counter);
    if (t - now > JumpSteps || now - t > JumpSteps) ++jumps;
    counter = static_cast<std::int32_t>(CounterOfShowTime(t));
  }
  std::uint8_t CurrentClockSource() override { return source; }
  void SetClockSource(std::uint8_t s) override { source = s; }
  bool ClockRunning() override { return running; }
  void SetClockRunning(bool on) override { running = on; }
};

}  // namespace lumora::test
