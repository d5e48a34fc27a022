// The raw show-clock counter in 10 ms units and its on/off switch: the
// clock exports of liblmrtime. The playback engine works through this
// so that its tests can move the clock by hand, one tick at a time.
#pragma once

#include <cstdint>
#include <optional>

namespace lumora {

class ClockCounter {
 public:
  virtual ~ClockCounter() = default;
  virtual std::int32_t Read() = 0;             // READTIMECODE
  virtual void Set(std::int32_t counter) = 0;  // SETTIMECODE
  virtual void SetOn(bool on) = 0;             // SETCLKON
  virtual bool IsOn() = 0;                     // GETCLKON
  // True when the counter steps by itself every 10 ms while on (the
  // library's does; a counter moved by hand does not).
  virtual bool Ticks() { return false; }
  // The counter together with the CLOCK_MONOTONIC time (us) at which the
  // tick that ran last was due, read as one pair (READTICKTIME): while the
  // clock is on the counter reaches Value + n at DueUs + n × 10 ms.
  // nullopt from a counter that does not know when its ticks fall, and
  // before the first tick.
  struct AtTick {
    std::int32_t Value;
    std::int64_t DueUs;
  };
  virtual std::optional<AtTick> ReadAtTick() { return std::nullopt; }
};

// The counter of liblmrtime itself (the library must be initialised).
class LmrtimeCounter final : public ClockCounter {
 public:
  std::int32_t Read() override;
  void Set(std::int32_t counter) override;
  void SetOn(bool on) override;
  bool IsOn() override;
  bool Ticks() override { return true; }
  std::optional<AtTick> ReadAtTick() override;
};

}  // namespace lumora
