/*
 * Reads small INI texts into timecode settings and checks both the values and the list of
 * problems. A good section must give its values with no problem, and a missing one the defaults. A
 * bad value must add one problem carrying its key, while the settings checked beside it stay at
 * their defaults. The offset is judged together with the frame rate, so the last test changes only
 * the rate.
 */
#include "timecode/timecode_settings.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(TimecodeSettings, TakenAsTyped) {
  std::vector<TimecodeSettingProblem> problems;
  // Both device names contain a comma, and one has spaces too; they must come back whole.
  const auto s = ReadTimecodeSettings(PlainIni::Parse("[Timecode]\n"
                                                      "Input=ltc\n"
                                                      "LtcDevice=alsa:plughw:1,0\n"
                                                      "LtcOffset=\"00:59:58;00\"\n"
                                                      "LtcFps=29.97df\n"
                                                      "LtcOut=pulse:desk out, left\n"
                                                      "LtcOutFps=24\n"),
                                      problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(s.Input, TimecodeSource::Ltc);
  EXPECT_EQ(s.LtcDevice, "alsa:plughw:1,0");
  // The parentheses keep the macro from splitting the label at its commas.
  EXPECT_EQ(s.LtcOffset, (LtcLabel{0, 59, 58, 0}));
  EXPECT_FALSE(s.LtcFps.Auto);
  EXPECT_EQ(s.LtcFps.Rate, LtcRate::Fps2997Df);
  EXPECT_EQ(s.LtcOut, "pulse:desk out, left");
  EXPECT_EQ(s.LtcOutFps, LtcRate::Fps24);
}

TEST(TimecodeSettings, DefaultsWithoutASection) {
  std::vector<TimecodeSettingProblem> problems;
  const auto s = ReadTimecodeSettings(PlainIni::Parse("[Wave]\nOutput=pulse\n"), problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(s.Input, TimecodeSource::Controller);
  EXPECT_EQ(s.LtcDevice, "pulse");
  EXPECT_EQ(s.LtcOffset, LtcLabel{});
  EXPECT_TRUE(s.LtcFps.Auto);
  EXPECT_EQ(s.LtcOut, "off");
  EXPECT_EQ(s.LtcOutFps, LtcRate::Fps25);
}

// Each bad value is named and leaves its default.
TEST(TimecodeSettings, BadValuesAreNamed) {
  // Some of these values are good under another key: off is a valid LtcOut but no input device,
  // and auto suits LtcFps but not LtcOutFps. Frame 30 is too high even at 30 fps, where frames run
  // from 0 to 29.
  const struct {
    const char* line;
    const char* key;
  } cases[] = {
      {"Input=tape", "Input"},
      {"LtcDevice=jack:system", "LtcDevice"},
      {"LtcDevice=off", "LtcDevice"},
      {"LtcDevice=file:", "LtcDevice"},
      {"LtcOffset=1:00:00:00", "LtcOffset"},
      {"LtcOffset=01:00:00:30", "LtcOffset"},
      {"LtcFps=50", "LtcFps"},
      {"LtcOut=speaker", "LtcOut"},
      {"LtcOutFps=auto", "LtcOutFps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<TimecodeSettingProblem> problems;
    const auto s = ReadTimecodeSettings(PlainIni::Parse(std::string("[Timecode]\n") + c.line + "\n"), problems);
    // Stops here on a wrong count, so the next line never indexes an empty list.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].Key, c.key);
    EXPECT_EQ(s.LtcDevice, "pulse");
    EXPECT_EQ(s.LtcOut, "off");
    EXPECT_EQ(s.Input, TimecodeSource::Controller);
  }
}

// The offset is checked against the set rate: frame 27 exists at 30 fps
// and not at 25.
TEST(TimecodeSettings, OffsetCheckedAgainstTheRate) {
  // Both reads share this list. The first must leave it empty for the count of one below to belong
  // to the second.
  std::vector<TimecodeSettingProblem> problems;
  ReadTimecodeSettings(PlainIni::Parse("[Timecode]\nLtcFps=30\nLtcOffset=01:00:00:27\n"), problems);
  EXPECT_TRUE(problems.empty());
  ReadTimecodeSettings(PlainIni::Parse("[Timecode]\nLtcFps=25\nLtcOffset=01:00:00:27\n"), problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].Key, "LtcOffset");
}

}  // namespace
}  // namespace lumora
