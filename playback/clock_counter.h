// The raw show-clock counter in 10 ms units and its on/off switch: the
// four clock exports of liblmrtime. The playback engine works through this
// so that its tests can move the clock by hand, one tick at a time.
#pragma once

#include <cstdint>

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
};

// The counter of liblmrtime itself (the library must be initialised).
class LmrtimeCounter final : public ClockCounter {
 public:
  std::int32_t Read() override;
  void Set(std::int32_t counter) override;
  void SetOn(bool on) override;
  bool IsOn() override;
  bool Ticks() override { return true; }
};

}  // namespace lumora
