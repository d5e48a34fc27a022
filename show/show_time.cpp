/*
 * Turns counts of 1/20 s into text and typed text back into counts. The two formatters share one
 * seconds form and differ only in how they pad the minutes; ParseTime combines the whole-part,
 * bounded and fraction parsers. No state is kept, so calls need no order.
 */
#include "show/show_time.h"

#include "show/number_text.h"

namespace lumora {

namespace {

// The parsers accumulate like the 32-bit arithmetic they replace: an
// overflowing number wraps instead of being undefined.
std::int32_t Accumulate(std::int32_t r, int digit) {
  const auto u = static_cast<std::uint32_t>(r) * 10u + static_cast<std::uint32_t>(digit);
  return static_cast<std::int32_t>(u);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Format(const char* fmt, int a, int b, int c) { return NumberText(fmt, a, b, c); }

std::string SecondsForm(ShowTime t) { return NumberText("%5.5d.%2.2d", t / 20, (t % 20) * 5); }

}  // namespace

std::string FormatTime(ShowTime t, bool timeFormatSeconds) {
  if (timeFormatSeconds || t >= SecondsFormFrom) return SecondsForm(t);
  // 7301 is 6 minutes with 101 steps over, which are 5 seconds and 1 step, so the text is '
  // 6:05.05'.
  return Format("%2d:%2.2d.%2.2d", t / 1200, (t % 1200) / 20, (t % 20) * 5);
}

std::string FormatTimePadded(ShowTime t, bool timeFormatSeconds) {
  if (timeFormatSeconds || t >= SecondsFormFrom) return SecondsForm(t);
  return Format("%2.2d:%2.2d.%2.2d", t / 1200, (t % 1200) / 20, (t % 20) * 5);
}

std::int32_t ParseWholePart(std::string_view s) {
  std::int32_t r = 0;
  for (char c : s) {
    if (c == '.') break;
    if (IsDigit(c)) r = Accumulate(r, c - '0');
  }
  return r;
}

std::int32_t ParseFractionPart(std::string_view s) {
  const auto dot = s.find('.');
  if (dot == std::string_view::npos) return 0;
  std::int32_t r = 0;
  // The substring still begins with the dot, which only multiplies r while it is 0 and so changes
  // nothing.
  for (char c : s.substr(dot)) {
    r = Accumulate(r, IsDigit(c) ? c - '0' : 0);
  }
  return r;
}

std::int32_t ParseBounded(std::string_view s, std::int32_t max) {
  std::int32_t r = 0;
  for (char c : s) {
    if (IsDigit(c)) r = Accumulate(r, c - '0');
  }
  // A sum that wrapped to a negative value becomes 0 here; the cap below would let it through.
  if (r < 0) r = 0;
  if (r > max) r = max;
  return r;
}

ShowTime ParseTime(std::string_view s, bool timeFormatSeconds) {
  const std::int32_t fraction = ParseFractionPart(s) / 5;
  std::uint32_t t;
  if (timeFormatSeconds) {
    t = static_cast<std::uint32_t>(ParseWholePart(s)) * 20u;
  } else {
    // Minutes in characters 1-2, seconds in characters 4-5 ("mm:ss.xx").
    const auto minutes = s.substr(0, 2);
    // substr throws when its start lies behind the end, so a short text gets empty seconds, which
    // parse as 0.
    const auto seconds = s.size() > 3 ? s.substr(3, 2) : std::string_view{};
    // ' 6:05.05' gives 6 * 1200 + 5 * 20 = 7300, and the fraction 5 / 5 adds the last step.
    t = static_cast<std::uint32_t>(ParseBounded(minutes, 99)) * 1200u +
        static_cast<std::uint32_t>(ParseWholePart(seconds)) * 20u;
  }
  return static_cast<ShowTime>(t + static_cast<std::uint32_t>(fraction));
}

std::int32_t Clamp(std::int32_t v, std::int32_t low, std::int32_t high) {
  if (v > high) return high;
  return v >= low ? v : low;
}

}  // namespace lumora
