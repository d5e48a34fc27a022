// Where the show clock takes its time from. The value is stored in the
// configuration file, chosen with the clock-source popup, F8 and F9, the
// command line and D-Bus, and written into a memory upload's header.
#pragma once

#include <cstdint>

namespace lumora {

inline constexpr std::uint8_t ClockSourceTcExt = 0;   // time code the controller reads from tape
inline constexpr std::uint8_t ClockSourceTcInt = 1;   // the program's own 10 ms count
inline constexpr std::uint8_t ClockSourceWave = 2;    // the position of the wave the program plays
inline constexpr std::uint8_t ClockSourceCadenz = 3;  // the locator of cadenz AV
inline constexpr int ClockSourceCount = 4;

// The names shown for the sources, in the order of their values.
inline constexpr const char* ClockSourceNames[ClockSourceCount] = {"TC ext", "TC int", "WAVE", "cadenz AV"};

// The name of a source; only the low two bits count, as when the file is read.
constexpr const char* ClockSourceName(int source) { return ClockSourceNames[source & 3]; }

// The controller's time-code messages move the clock only under these two.
constexpr bool TakesTimecode(std::uint8_t source) { return source == ClockSourceTcExt || source == ClockSourceTcInt; }

// The program's own clock runs in Play mode (and so wait marks can hold it)
// only under these two.
constexpr bool RunsOwnClock(std::uint8_t source) { return source == ClockSourceTcInt || source == ClockSourceCadenz; }

}  // namespace lumora
