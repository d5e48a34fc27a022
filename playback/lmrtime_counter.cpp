/*
 * Carries the ClockCounter interface over to liblmrtime's clock functions.
 */
#include "lmrtime/lmrtime.h"
#include "playback/clock_counter.h"

namespace lumora {

std::int32_t LmrtimeCounter::Read() { return READTIMECODE(); }
void LmrtimeCounter::Set(std::int32_t counter) { SETTIMECODE(counter); }
void LmrtimeCounter::SetOn(bool on) { SETCLKON(on ? 1 : 0); }
bool LmrtimeCounter::IsOn() { return GETCLKON() != 0; }

std::optional<ClockCounter::AtTick> LmrtimeCounter::ReadAtTick() {
  std::int64_t due_ns = 0;
  const std::int32_t value = READTICKTIME(&due_ns);
  // A due time of 0 means there is no tick to report; otherwise nanoseconds are cut to
  // microseconds, 12345678 giving 12345.
  if (due_ns == 0) return std::nullopt;
  return AtTick{value, due_ns / 1000};
}

}  // namespace lumora
