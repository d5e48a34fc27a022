// Timecode generation: fields, limits, the commands, the gauge by family
// and the clock put back afterwards.
#include <gtest/gtest.h>

#include "controller/timecode_format.h"
#include "tests/controller/recording_transport.h"
#include "tests/controller/test_clock.h"

namespace lumora {
namespace {

// Drives TimecodeGeneration from start to end without an event loop. The recording transport keeps
// the frames it sends, and the test clock holds whatever counter value is written to it, so a test
// moves the counter by hand, calls Tick and reads the position or gauge. The range is set before
// Start, which puts the clock at the start time and sends it in a T command; reaching the end
// sends TFFFFF. Show times count 20 steps a second and the counter five per step.
class Generation : public ::testing::Test, protected test::RecordedLink {
 protected:
  test::TestClock clock;
  TimecodeGeneration gen{link, clock};
};

TEST(FormatFieldsTest, MasksTextsAndParsing) {
  EXPECT_STREQ(FormatFieldsFor(true).Mask, "99999.99");
  EXPECT_EQ(FormatFieldsFor(true).To, 144000);
  EXPECT_STREQ(FormatFieldsFor(false).ToText, "60:00.00");
  EXPECT_EQ(FormatFieldsFor(false).To, 72000);
  // Fractions round down to a twentieth of a second: .37 is 7.4 steps and gives 7. Blanks and mask
  // underscores add nothing, and minutes and seconds may exceed 59, so 99:99.99 is 118800 + 1980 +
  // 19.
  struct Case {
    const char* text;
    bool seconds;
    ShowTime t;
  } cases[] = {
      {"00:10.00", false, 200},
      {"60:00.00", false, 72000},
      {"01:02.37", false, 1200 + 40 + 7},
      {"07200.00", true, 144000},
      {"00010.55", true, 211},
      {"  1_.__", true, 20},
      {"99:99.99", false, 120000 - 1200 + 1980 + 19},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFormatField(c.text, c.seconds), c.t) << c.text;
  EXPECT_STREQ(FormatDlgCaption(UiLanguage::Dutch), "Formatteren tijdkode");
  EXPECT_STREQ(FormatDlgTo(UiLanguage::German), "bis");
  EXPECT_STREQ(FormatDlgCancel(UiLanguage::English), "Cancel");
}

TEST_F(Generation, StartAt10SecondsSendsT0000C8InOneFrame) {
  gen.Reset(false);
  gen.SetFrom(ParseFormatField("00:10.00", false));
  gen.Start();
  ASSERT_EQ(transport.writes.size(), 1u);
  // The start time goes out in steps as hex: 200 is C8.
  EXPECT_EQ(transport.writes[0], test::Frame("T0000C8"));
  EXPECT_EQ(transport.writes[0].size(), 49u);
  EXPECT_EQ(clock.counter, 1000);
  EXPECT_EQ(clock.source, ClockSourceTcInt);
  EXPECT_TRUE(gen.Running());
}

TEST_F(Generation, LimitsOnStart) {
  struct Case {
    ShowTime from, to, wantFrom, wantTo;
  } cases[] = {
      {200, 210, 200, 220},  // less than a second: raised
      {200, 200, 200, 220},         {-5, 100, 0, 100}, {1725000, 1728000, 1720000, 1728000},  // the start's own limit
      {0, 2000000, 0, MaxShowTime},
  };
  for (const Case& c : cases) {
    gen.SetFrom(c.from);
    gen.SetTo(c.to);
    gen.Start();
    EXPECT_EQ(gen.From(), c.wantFrom) << c.from;
    EXPECT_EQ(gen.To(), c.wantTo) << c.to;
    gen.Stop();
  }
}

TEST_F(Generation, GaugeByFamilyAndTheEndSendsTFFFFF) {
  // Type 3: a second per tick, whatever the clock does.
  gen.SetFrom(0);
  gen.SetTo(60);
  gen.Start();
  // This is step 1000, far past the end at 60. The position must still come from the ticks, 20
  // steps each, so that the third one ends the run.
  clock.counter = 5000;
  EXPECT_FALSE(gen.Tick(3));
  EXPECT_EQ(gen.Position(), 20);
  EXPECT_FALSE(gen.Tick(3));
  transport.writes.clear();
  EXPECT_TRUE(gen.Tick(3));
  EXPECT_FALSE(gen.Running());
  ASSERT_EQ(transport.writes.size(), 1u);
  EXPECT_EQ(transport.writes[0], test::Frame("TFFFFF"));
  EXPECT_EQ(gen.GaugeValue(), 60);
  // Type 8: the position is the clock, which the controller's steps move.
  gen.SetFrom(100);
  gen.SetTo(400);
  gen.Start();
  clock.counter = 5 * 137;
  EXPECT_FALSE(gen.Tick(8));
  EXPECT_EQ(gen.Position(), 137);
  clock.counter = 5 * 90;  // behind the start: the gauge stays at it
  gen.Tick(8);
  EXPECT_EQ(gen.GaugeValue(), 100);
  clock.counter = 5 * 400;
  EXPECT_TRUE(gen.Tick(8));
  EXPECT_FALSE(gen.Tick(8)) << "no tick after the stop";
}

TEST_F(Generation, ClockRestoredAfterTheDialog) {
  clock.counter = 5 * 777;
  clock.source = 2;
  clock.running = true;
  // Must come before Start, which overwrites both the counter and the source.
  ClockBefore before = RememberClock(clock);
  gen.SetFrom(200);
  gen.SetTo(300);
  gen.Start();
  // Changed after the snapshot, so the true expected below has to come from the remembered state.
  clock.running = false;
  gen.Stop();
  RestoreClock(clock, before);
  EXPECT_EQ(clock.counter, 5 * 777);
  EXPECT_EQ(clock.source, 2);
  EXPECT_TRUE(clock.running);
}

TEST_F(Generation, InactiveProjectorsSendNothing) {
  link.ProjectorsActive = false;
  gen.SetFrom(200);
  gen.Start();
  gen.Stop();
  EXPECT_TRUE(transport.writes.empty());
}

}  // namespace
}  // namespace lumora
