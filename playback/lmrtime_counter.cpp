#include "lmrtime/lmrtime.h"
#include "playback/clock_counter.h"

namespace lumora {

std::int32_t LmrtimeCounter::Read() { return READTIMECODE(); }
void LmrtimeCounter::Set(std::int32_t counter) { SETTIMECODE(counter); }
void LmrtimeCounter::SetOn(bool on) { SETCLKON(on ? 1 : 0); }
bool LmrtimeCounter::IsOn() { return GETCLKON() != 0; }

}  // namespace lumora
