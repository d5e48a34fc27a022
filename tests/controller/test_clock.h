// A show clock that stands where a test puts it. SetClock moves it and
// counts a jump, as the engine does, for a move of more than 10 ShowTime
// steps.
#pragma once

#include <cstdint>

#include "controller/timecode_format.h"

namespace lumora::test {

struct TestClock final : FormatClock {
  std::int32_t counter = 0;
  std::uint8_t source = 0;
  bool running = false;
  int jumps = 0;
  std::int32_t ReadCounter() override { return counter; }
  void SetClock(std::int32_t t) override {
    if (t - counter / 5 > 10 || counter / 5 - t > 10) ++jumps;
    counter = t * 5;
  }
  std::uint8_t CurrentClockSource() override { return source; }
  void SetClockSource(std::uint8_t s) override { source = s; }
  bool ClockRunning() override { return running; }
  void SetClockRunning(bool on) override { running = on; }
};

}  // namespace lumora::test
