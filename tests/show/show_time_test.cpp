#include <gtest/gtest.h>

#include "show/show_time.h"

namespace lumora {
namespace {

TEST(ShowTime, FormatTime) {
  struct Case {
    ShowTime t;
    bool seconds;
    const char* plain;
    const char* padded;
  };
  const Case cases[] = {
      {0, false, " 0:00.00", "00:00.00"},           {0, true, "00000.00", "00000.00"},
      {7301, false, " 6:05.05", "06:05.05"},        {7301, true, "00365.05", "00365.05"},
      {119999, false, "99:59.95", "99:59.95"},      {120000, false, "06000.00", "06000.00"},  // the 100-minute switch
      {MaxShowTime, false, "86400.00", "86400.00"}, {MaxShowTime, true, "86400.00", "86400.00"},
      {-25, false, " 0:-01.-25", "00:-01.-25"},  // each part with its own sign
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatTime(c.t, c.seconds), c.plain) << c.t;
    EXPECT_EQ(FormatTimePadded(c.t, c.seconds), c.padded) << c.t;
  }
}

TEST(ShowTime, ParseTime) {
  struct Case {
    const char* text;
    bool seconds;
    ShowTime expected;
  };
  const Case cases[] = {
      {"12:34.56", false, 15091},
      {" 6:05.05", false, 7301},
      {"01:75.00", false, 2700},  // seconds are not limited to 59
      {" 2:15.00", false, 2700},
      {"00:00.07", false, 1},  // hundredths truncated to the step below
      {"99:59.95", false, 119999},
      {"", false, 0},
      {"5", false, 6000},         // a lone digit is the minutes field
      {"06000.00", false, 7200},  // typing knows no 100-minute switch
      {"00365.05", true, 7301},
      {"06000.00", true, 120000},
      {"86400.00", true, MaxShowTime},
      {"12", true, 240},
      {".5", true, 1},     // '.5' is 5 hundredths
      {"1.5 ", true, 30},  // trailing blank counts as a digit: 50 hundredths
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseTime(c.text, c.seconds), c.expected) << '"' << c.text << '"';
  }
  // Typing a text back in reads the time it shows (to the step).
  EXPECT_EQ(FormatTime(ParseTime("12:34.56", false), false), "12:34.55");
}

TEST(ShowTime, PartParsers) {
  struct Case {
    const char* text;
    std::int32_t whole, fraction;
  };
  const Case cases[] = {
      {"", 0, 0},     {"123", 123, 0}, {"1a2", 12, 0},    {"12.5", 12, 5}, {".50", 0, 50},
      {".5 ", 0, 50}, {"3.x7", 3, 7},  {"1.2.3", 1, 203}, {"ab", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseWholePart(c.text), c.whole) << c.text;
    EXPECT_EQ(ParseFractionPart(c.text), c.fraction) << c.text;
  }
}

TEST(ShowTime, ParseBounded) {
  struct Case {
    const char* text;
    std::int32_t max, expected;
  };
  const Case cases[] = {
      {"1a2", 99, 12},
      {"250", 99, 99},
      {"", 99, 0},
      {"0099", 99, 99},
      {"2147483648", 2147483647, 0},  // overflow to a negative value gives 0
      {"4294967297", 99, 1},          // wraps past zero: the 32-bit result
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseBounded(c.text, c.max), c.expected) << c.text;
  }
}

TEST(ShowTime, Clamp) {
  struct Case {
    std::int32_t v, low, high, expected;
  };
  const Case cases[] = {
      {-5, 0, MaxShowTime, 0},
      {MaxShowTime + 1, 0, MaxShowTime, MaxShowTime},
      {500, 0, MaxShowTime, 500},
      {0, 0, MaxShowTime, 0},
      {10, 20, 5, 5},  // high below low: a value above high yields high
      {3, 20, 5, 20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Clamp(c.v, c.low, c.high), c.expected) << c.v << " " << c.low << " " << c.high;
  }
}

}  // namespace
}  // namespace lumora
