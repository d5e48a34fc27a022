// Show times and their text forms. A ShowTime counts 1/20 s steps; the
// grid, the dialogs and the clock display all use the forms made here.
// The time form (minutes or seconds) is the TimeFormatSeconds setting,
// passed in by the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumora {

using ShowTime = std::int32_t;

inline constexpr ShowTime MaxShowTime = 1728000;  // 24 hours
// The show clock counts in 10 ms units, five to a ShowTime step.
inline constexpr std::int32_t CounterUnitsPerStep = 5;
// The ShowTime of a counter value, truncated toward zero (-3 is 0, -5 is -1).
constexpr ShowTime ShowTimeOfCounter(std::int64_t counter) {
  return static_cast<ShowTime>(counter / CounterUnitsPerStep);
}
// The counter value of a ShowTime, in 64 bits: a time read from a file may
// be any 32-bit value, and five times it may not fit.
constexpr std::int64_t CounterOfShowTime(ShowTime t) { return std::int64_t{t} * CounterUnitsPerStep; }

// A move of the clock or of the received time code by more than this many
// steps (0.5 s) in one go is a jump; exactly this many is not.
inline constexpr ShowTime JumpSteps = 10;

// From this time on FormatTime always uses the seconds form, since the
// minutes field of the minutes form has only two digits.
inline constexpr ShowTime SecondsFormFrom = 120000;  // 100 minutes

// ' 6:05.05' (minutes form) or '00365.05' (seconds form) for 7301; the
// seconds form also for every t >= 100 minutes.
std::string FormatTime(ShowTime t, bool timeFormatSeconds);
// The same rule with the zero-padded minutes form '06:05.05'.
std::string FormatTimePadded(ShowTime t, bool timeFormatSeconds);

// The inverse of the form that timeFormatSeconds selects (the 100-minute
// switch does not apply to typing). Hundredths are truncated to the step.
ShowTime ParseTime(std::string_view s, bool timeFormatSeconds);

// Digits up to the first '.' (others skipped); 0 when there are none.
std::int32_t ParseWholePart(std::string_view s);
// From the first '.' on, every character adds a decimal place, a non-digit
// counting as 0 ('.5' gives 5, '.5 ' gives 50); 0 without a '.'.
std::int32_t ParseFractionPart(std::string_view s);
// Every digit of s in order; 0 after an overflow, at most max.
std::int32_t ParseBounded(std::string_view s, std::int32_t max);

// high when v > high, else low when v < low, else v (high wins when
// high < low).
std::int32_t Clamp(std::int32_t v, std::int32_t low, std::int32_t high);

}  // namespace lumora
