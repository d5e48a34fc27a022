/*
 * Checks the conversions between label text, label fields and running frame number, and the
 * parsing of the fps setting. Chosen labels go from text to label to number and back again, so an
 * error in either direction shows. A sweep over drop-frame numbers then covers the labels between
 * the chosen ones, and malformed or impossible texts must give no value.
 */
#include "timecode/ltc_time.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

struct LabelCase {
  const char* text;
  LtcRate rate;
  std::int64_t frame;
};

// Frame numbers around the places where the counting is easy to get wrong:
// the seconds and minutes carry, and the labels drop frame leaves out.
TEST(LtcLabels, NumberAndLabelAgree) {
  // Drop frame skips labels 00 and 01 at each minute not divisible by ten. So 00:01:00;02 is 60 *
  // 30 + 2 - 2 = 1800, and 00:10:00;00 is 18000 - 9 * 2 = 17982.
  const LabelCase cases[] = {
      {"00:00:00:00", LtcRate::Fps25, 0},
      {"00:00:01:00", LtcRate::Fps25, 25},
      {"01:00:00:00", LtcRate::Fps24, 86400},
      {"23:59:59:29", LtcRate::Fps30, 30 * 86400 - 1},
      {"00:00:59;29", LtcRate::Fps2997Df, 1799},
      {"00:01:00;02", LtcRate::Fps2997Df, 1800},
      {"00:01:59;29", LtcRate::Fps2997Df, 3597},
      {"00:02:00;02", LtcRate::Fps2997Df, 3598},
      {"00:10:00;00", LtcRate::Fps2997Df, 17982},
      {"00:10:00;01", LtcRate::Fps2997Df, 17983},
      {"01:00:00;00", LtcRate::Fps2997Df, 107892},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto label = ParseLtcLabel(c.text, c.rate);
    ASSERT_TRUE(label.has_value());
    EXPECT_EQ(LtcFrameNumber(*label, c.rate), c.frame);
    EXPECT_EQ(LtcLabelOf(c.frame, c.rate), *label);
    EXPECT_EQ(FormatLtcLabel(*label, c.rate), c.text);
  }
}

TEST(LtcLabels, DropFrameNeverNamesADroppedLabel) {
  // 17982 frames make ten minutes of drop frame, so this covers half an hour, with three minutes
  // that keep their first two labels.
  for (std::int64_t n = 0; n < 3 * 17982; ++n) {
    const LtcLabel l = LtcLabelOf(n, LtcRate::Fps2997Df);
    ASSERT_FALSE(l.Seconds == 0 && l.Frames < 2 && l.Minutes % 10 != 0) << n;
    ASSERT_EQ(LtcFrameNumber(l, LtcRate::Fps2997Df), n);
  }
}

TEST(LtcLabels, RejectsWhatNoClockShows) {
  // 00:01:00;00 is well formed but is one of the labels drop frame skips.
  const struct {
    const char* text;
    LtcRate rate;
  } bad[] = {
      {"00:00:00:25", LtcRate::Fps25}, {"00:00:00:24", LtcRate::Fps24}, {"24:00:00:00", LtcRate::Fps25},
      {"00:60:00:00", LtcRate::Fps25}, {"00:00:60:00", LtcRate::Fps25}, {"00:01:00;00", LtcRate::Fps2997Df},
      {"0:00:00:00", LtcRate::Fps25},  {"00-00-00-00", LtcRate::Fps25}, {"00:00:00:0x", LtcRate::Fps25},
      {"", LtcRate::Fps25},
  };
  for (const auto& c : bad) EXPECT_FALSE(ParseLtcLabel(c.text, c.rate).has_value()) << c.text;
}

TEST(LtcLabels, FpsSettingTexts) {
  EXPECT_TRUE(ParseLtcFps("auto")->Auto);
  EXPECT_EQ(ParseLtcFps("29.97df")->Rate, LtcRate::Fps2997Df);
  EXPECT_EQ(ParseLtcFps("24")->Rate, LtcRate::Fps24);
  // Naming a rate turns the automatic choice off.
  EXPECT_FALSE(ParseLtcFps("24")->Auto);
  EXPECT_FALSE(ParseLtcFps("50").has_value());
  EXPECT_FALSE(ParseLtcFps("").has_value());
}

}  // namespace
}  // namespace lumora
