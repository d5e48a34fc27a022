// The pictures lmr32's projection window is fed frame by frame: the show
// clock filled in between the readings of a source refreshed at the
// display's ticks, the live model's lamps gliding, and the show's cues
// taken over from the table when they change.
#include <gtest/gtest.h>

#include <vector>

#include "projection/picture_feed.h"
#include "tests/controller/cue_builder.h"

namespace lumora {
namespace {

using test::Cue;

constexpr std::uint16_t A = 0x0001, B = 0x0002;

TEST(FrameClock, FillsInBetweenReadingsOnlyWhileCoastingAndNeverStepsBackALittle) {
  struct Step {
    double sample, now;
    bool coasting;
    double shown;
    const char* what;
  };
  const Step steps[] = {
      {1.0, 10.0, true, 1.0, "a first reading"},
      {1.0, 10.1, true, 1.1, "0.1 s later, no new reading"},
      {1.0, 10.2, true, 1.2, "0.2 s later"},
      {1.2, 10.2, true, 1.2, "the next tick's reading"},
      {1.2, 10.6, true, 1.45, "a late tick: at most 0.25 s are filled in"},
      {1.4, 10.6, true, 1.45, "the late reading is behind what is shown: the picture waits"},
      {1.4, 10.7, true, 1.5, "and goes on from it"},
      {0.5, 10.7, true, 0.5, "a jump back further than a late tick is a jump"},
      {3.0, 11.0, false, 3.0, "a clock that runs by itself is read as it is"},
      {3.0, 11.5, false, 3.0, "and stands when it stands (a wait mark)"},
      {2.9, 11.5, false, 2.9, "even a small step back"},
  };
  FrameClock clock;
  for (const Step& s : steps) EXPECT_NEAR(clock.At(s.sample, s.now, s.coasting), s.shown, 1e-9) << s.what;
}

TEST(LivePicture, LampsGlideFromThePictureShownAndASlideWaitsForItsLampToGoDark) {
  // On the screen: A at full light on slide 1, B dark on slide 3.
  PictureState shown{};
  shown[0] = {.Slide = 1, .Level = FullLevel};
  shown[1] = {.Slide = 3, .Level = 0};
  LivePicture live;
  live.Start(shown, 100.0);

  // The preview's cues: A fades out over 2 s toward its slide 2 (changed
  // by a dissolve, so the slide waits), B jumps up at once, C pulses,
  // D is in standby.
  ProjectorModel model;
  model.LampTarget[0] = 0;
  model.FadeRate[0] = 20;
  model.SlideNumber[0] = 2;
  model.ChangingMask = A;
  model.LampTarget[1] = FullLevel;
  model.FadeRate[1] = 0;
  model.SlideNumber[1] = 3;
  model.SlideNumber[2] = 5;
  model.LampTarget[2] = FullLevel;
  model.PulseMask = 0x0004;
  model.SlideNumber[3] = 7;
  model.LampTarget[3] = FullLevel;
  model.EstbMask = 0x0008;

  struct Moment {
    double now;
    double levelA;
    int slideA;
  };
  const Moment moments[] = {{100.0, FullLevel, 1}, {101.0, FullLevel / 2.0, 1}, {102.0, 0, 2}, {103.0, 0, 2}};
  for (const Moment& m : moments) {
    const PictureState p = live.Follow(model, m.now);
    EXPECT_NEAR(p[0].Level, m.levelA, 1e-9) << "at +" << m.now - 100;
    EXPECT_EQ(p[0].Slide, m.slideA) << "at +" << m.now - 100;
    EXPECT_EQ(p[0].NextSlide, m.slideA == 1 ? 2 : 3) << "the slide to prepare";
    EXPECT_EQ(p[1].Level, FullLevel) << "a cut is there at once";
    EXPECT_EQ(p[1].Slide, 3);
    EXPECT_EQ(p[2].Shining, BlinkPhaseAt(m.now)) << "the pulse blinks with the display's phase";
    EXPECT_FALSE(p[3].Shining) << "standby is dark";
    EXPECT_EQ(p[3].Slide, 7);
  }
}

TEST(PictureFeed, TakesTheTablesCuesWhenAMoveChangesAndDrawsFromTheNewOnes) {
  // A on at once at 1 s, dissolved to B over 2 s at 3 s.
  std::vector<CueRecord> cues = {Cue(CueType::Tray, A | B, 1, 0, 0), Cue(CueType::Altn, A, 0, 0, 20),
                                 Cue(CueType::Diss, A | B, 4, 0, 60)};
  PictureFeed feed;
  EXPECT_TRUE(feed.TakeCues(cues)) << "the first cues";
  EXPECT_FALSE(feed.TakeCues(cues)) << "the same cues";
  EXPECT_NEAR(feed.AtTime(4.0)[0].Level, FullLevel / 2.0, 1e-9);
  EXPECT_EQ(feed.BeforeRow(2)[0].Level, FullLevel);

  std::vector<CueRecord> commented = cues;
  commented[1].Comment[0] = 'x';
  commented[1].Flags = 1;
  EXPECT_FALSE(feed.TakeCues(commented)) << "a comment or a mark moves nothing";

  // The dissolve one second later: the timeline must start over, the row
  // picture must be made anew.
  std::vector<CueRecord> later = cues;
  later[2].Time = 80;
  later[1].Target = B;
  EXPECT_TRUE(feed.TakeCues(later));
  EXPECT_EQ(feed.AtTime(4.0)[0].Level, 0) << "A is no longer on";
  EXPECT_EQ(feed.AtTime(4.0)[1].Level, FullLevel) << "B is on, its dissolve not begun";
  EXPECT_EQ(feed.BeforeRow(2)[0].Level, 0);
  EXPECT_EQ(feed.BeforeRow(2)[1].Level, FullLevel);
  ShowTimeline expected(later);
  for (double t : {0.5, 2.0, 4.5, 5.0, 6.0}) {
    const PictureState got = feed.AtTime(t), want = expected.At(t);
    for (int p = 0; p < 2; ++p) EXPECT_EQ(got[p].Level, want[p].Level) << "at " << t << " s, projector " << p;
  }

  EXPECT_TRUE(feed.TakeCues({})) << "all cues removed";
  EXPECT_EQ(feed.AtTime(4.0)[1].Level, 0);
}

}  // namespace
}  // namespace lumora
