// The projector display: the fade animation, slide numbers held during a
// slide change, and the letters.
#include <gtest/gtest.h>

#include "playback/projector_display.h"

namespace lumora {
namespace {

// Drives the fade step alone, then the whole display step on a projector model, one call per
// display tick, with no timer or window. Levels run from 0 to 990, and the caller keeps the
// fraction a tick leaves over. The display step also writes to the model, clearing bits of
// ChangingMask, so the slide test depends on the order of its calls.
TEST(ProjectorDisplay, FadeStepsFollowTheRate) {
  struct Case {
    std::uint16_t rate;
    std::int16_t from, target;
    std::vector<std::int16_t> shown;  // after each tick
  } cases[] = {
      {0, 0, 990, {990, 990}},                       // jumps at once
      {FrozenRate, 300, 990, {300, 300, 300}},       // stands
      {1000, 0, 990, {1, 3, 5, 7}},                  // 1.999 units a tick
      {10, 0, 990, {199, 399, 599, 799, 990, 990}},  // never past the target
      {10, 990, 0, {791, 591, 391, 191, 0}},         // and down again
  };
  for (const Case& c : cases) {
    std::int16_t shown = c.from, rest = 0;
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      // The rest must survive from tick to tick: at rate 1000 a tick is worth 1.999, shown as 1,
      // then 2 more each time. Downward the whole part is taken off, so 990 less 199.9 shows 791.
      AnimateLevel(shown, rest, c.target, c.rate);
      EXPECT_EQ(shown, c.shown[i]) << "rate " << c.rate << " tick " << i;
    }
  }
}

TEST(ProjectorDisplay, ARateOfTenthsTakesAboutThatLongForAFullSwing) {
  // Rate 50 is 5 s: 25 display ticks.
  std::int16_t shown = 0, rest = 0;
  int ticks = 0;
  // Rate 50 moves 39.98 a tick: 24 ticks show 959 and the 25th stops at 990. The bound of 100 ends
  // a fade that never arrives.
  while (shown != 990 && ticks < 100) {
    AnimateLevel(shown, rest, 990, 50);
    ++ticks;
  }
  EXPECT_EQ(ticks, 25);
}

TEST(ProjectorDisplay, ANewSlideShowsOnlyAfterTheLampWentDark) {
  ProjectorModel model;
  ProjectorAnimation anim;
  anim.ShownLevel[2] = 399;
  model.LampTarget[2] = 0;
  model.FadeRate[2] = 10;
  model.SlideNumber[2] = 7;
  model.ChangingMask = 0x0004;
  ProjectorFrame f = StepProjectorDisplay(model, anim, false);
  EXPECT_FALSE(f[2].TrayUpdate);
  EXPECT_EQ(f[2].Gauge, 200 / 50);
  EXPECT_EQ(model.ChangingMask, 0x0004);
  f = StepProjectorDisplay(model, anim, false);
  EXPECT_FALSE(f[2].TrayUpdate) << "reaching 0 ends the change from the next tick on";
  EXPECT_EQ(f[2].Gauge, 0);
  EXPECT_EQ(model.ChangingMask, 0);
  f = StepProjectorDisplay(model, anim, false);
  EXPECT_TRUE(f[2].TrayUpdate);
  EXPECT_EQ(f[2].Tray, "07");
  EXPECT_TRUE(f[0].TrayUpdate);
  EXPECT_EQ(f[0].Tray, "00");
}

TEST(ProjectorDisplay, LettersShowSnapStandbyPulseAndRelays) {
  ProjectorModel model;
  ProjectorAnimation anim;
  model.SnapMask = 0x0001;   // A snaps
  model.EstbMask = 0x0002;   // B stands by
  model.PulseMask = 0x0004;  // C pulses
  model.RelayMask = 0x0008;  // relay D on
  ProjectorFrame off = StepProjectorDisplay(model, anim, false);
  ProjectorFrame on = StepProjectorDisplay(model, anim, true);
  EXPECT_EQ(off[0].Letter, 'a');
  EXPECT_EQ(off[1].Letter, 'B');
  EXPECT_EQ(off[15].Letter, 'P');
  // Standby hides the label in both blink phases, a pulse in one only.
  EXPECT_FALSE(off[1].LabelVisible);
  EXPECT_FALSE(on[1].LabelVisible);
  EXPECT_FALSE(off[2].LabelVisible);
  EXPECT_TRUE(on[2].LabelVisible);
  EXPECT_TRUE(off[3].RelayOn);
  EXPECT_FALSE(off[4].RelayOn);
  EXPECT_TRUE(off[4].LabelVisible);
}

}  // namespace
}  // namespace lumora
