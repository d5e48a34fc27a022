// The picture at a show time: the projector model's cue rule, the lamps
// moving continuously since, and the light of a screen's projectors added
// in linear light.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "projection/light_sum.h"
#include "projection/picture_state.h"
#include "projection/screen_layout.h"
#include "tests/controller/cue_builder.h"

namespace lumora {
namespace {

using test::Cue;

constexpr std::uint16_t A = 0x0001, B = 0x0002;

// Seconds to show steps (1/20 s).
constexpr std::int32_t At(double seconds) { return static_cast<std::int32_t>(seconds * 20); }

// Slides of one solid sRGB colour each, keyed by projector and slot.
class SolidSlides : public SlideSource {
 public:
  explicit SolidSlides(std::map<std::pair<int, int>, std::array<std::uint8_t, 3>> colours)
      : colours_(std::move(colours)) {}
  const LinearImage& Slide(int p, int slide, int width, int height) override {
    LinearImage& img = made_[{p, slide, width, height}];
    const auto colour = colours_.at({p, slide});
    img.Width = width;
    img.Height = height;
    img.Rgb.clear();
    for (int i = 0; i < width * height; ++i) {
      for (std::uint8_t c : colour) img.Rgb.push_back(DecodeSrgb(c));
    }
    return img;
  }
  void Prepare(int, int, int, int, bool) override {}
  void FrameDone() override {}

 private:
  std::map<std::pair<int, int>, std::array<std::uint8_t, 3>> colours_;
  std::map<std::tuple<int, int, int, int>, LinearImage> made_;
};

std::array<std::uint8_t, 3> PixelAt(const RgbFrame& f, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(f.Width) + static_cast<std::size_t>(x)) * 3;
  return {f.Rgb[i], f.Rgb[i + 1], f.Rgb[i + 2]};
}

// TRAY A+B to 1, ALTN A at once, DISS A+B over 2 s, FADE B to 50 % over
// 1 s, ALTN A again at once.
std::vector<CueRecord> FixedShow() {
  return {
      Cue(CueType::Tray, A | B, 1, 0, At(0)),
      Cue(CueType::Altn, A, 0, 0, At(1)),
      Cue(CueType::Diss, A | B, 4, 0, At(3)),  // Param 4: 20 tenths
      Cue(CueType::Fade, B, 2, 5, At(7)),      // Param 2: 10 tenths, to 5 x 99
      Cue(CueType::Altn, A, 0, 0, At(10)),
  };
}

struct FixedShowSample {
  double t;
  friend void PrintTo(const FixedShowSample& s, std::ostream* os) { *os << "at " << s.t << " s"; }
  double level_a;
  int slide_a;
  double level_b;
  int slide_b;
  std::array<std::uint8_t, 3> pixel;  // sRGB of the screen's centre
};

// A's slide 1 is red, B's slide 1 blue, A's slide 2 mid grey (sRGB 128,
// linear 0.2159). Half of red's linear light encodes to 188 (not 128 as a
// mix of the sRGB codes would give), a quarter to 137, three quarters to
// 225; grey plus half blue is 0.2159 + 0.5 = 0.7159 linear, code 220.
const FixedShowSample FixedShowSamples[] = {
    {0.5, 0, 1, 0, 1, {0, 0, 0}},           // trays at 1, lamps dark
    {1.0, 0, 1, 0, 1, {0, 0, 0}},           // the ALTN at 1.0 s is not yet before the moment
    {1.5, 990, 1, 0, 1, {255, 0, 0}},       // A on at once
    {3.0, 990, 1, 0, 1, {255, 0, 0}},       // DISS not yet passed
    {4.0, 495, 1, 495, 1, {188, 0, 188}},   // mid-dissolve: A still shows slide 1
    {4.5, 247.5, 1, 742.5, 1, {137, 0, 225}},
    {5.5, 0, 2, 990, 1, {0, 0, 255}},       // A dark: its tray moved on to 2
    {7.25, 0, 2, 742.5, 1, {0, 0, 225}},    // FADE B halfway to 495
    {8.0, 0, 2, 495, 1, {0, 0, 188}},       // at rest at 50 %
    {10.5, 990, 2, 495, 1, {128, 128, 220}},  // A on again, on slide 2
};

class FixedShowTest : public ::testing::TestWithParam<FixedShowSample> {};

TEST_P(FixedShowTest, LevelsSlidesAndLight) {
  const FixedShowSample s = GetParam();
  const std::vector<CueRecord> show = FixedShow();
  ShowTimeline timeline(show);
  const PictureState state = timeline.At(s.t);
  EXPECT_NEAR(state[0].Level, s.level_a, 1e-6);
  EXPECT_EQ(state[0].Slide, s.slide_a);
  EXPECT_NEAR(state[1].Level, s.level_b, 1e-6);
  EXPECT_EQ(state[1].Slide, s.slide_b);

  SolidSlides slides({{{0, 1}, {255, 0, 0}}, {{1, 1}, {0, 0, 255}}, {{0, 2}, {128, 128, 128}}});
  RgbFrame frame;
  frame.Width = 60;
  frame.Height = 40;
  ComposePicture(state, DefaultLayout(ProjectorsUsed(show), 1.5), slides, frame);
  EXPECT_EQ(PixelAt(frame, 30, 20), s.pixel);
  EXPECT_EQ(PixelAt(frame, 0, 0), s.pixel);  // a 3:2 picture is all screen
}

INSTANTIATE_TEST_SUITE_P(Samples, FixedShowTest, ::testing::ValuesIn(FixedShowSamples));

TEST(FixedShow, AnyOrderOfMomentsGivesTheSameState) {
  const std::vector<CueRecord> show = FixedShow();
  ShowTimeline forward(show);
  forward.At(9.0);
  const PictureState back = forward.At(4.5);  // back in time: replayed
  ShowTimeline fresh(show);
  const PictureState direct = fresh.At(4.5);
  for (int p = 0; p < 2; ++p) {
    EXPECT_EQ(back[p].Slide, direct[p].Slide);
    EXPECT_DOUBLE_EQ(back[p].Level, direct[p].Level);
  }
  // Small steps forward reach what one step reaches.
  ShowTimeline stepped(show);
  for (double t = 0; t < 4.5; t += 0.04) stepped.At(t);
  const PictureState steps = stepped.At(4.5);
  EXPECT_NEAR(steps[0].Level, direct[0].Level, 1e-6);
  EXPECT_NEAR(steps[1].Level, direct[1].Level, 1e-6);
}

// What one cue does to a lit projector A on slide 10, sampled shortly after.
struct CueCase {
  const char* name;
  friend void PrintTo(const CueCase& c, std::ostream* os) { *os << c.name; }
  CueRecord cue;
  double after;  // seconds after the cue
  int slide;
  double level;
  bool shining;
};

const CueCase CueCases[] = {
    {"TRAY at once", Cue(CueType::Tray, A, 5), 0.05, 5, 990, true},
    {"VOLT at once", Cue(CueType::Volt, A, 12), 0.05, 12, 990, true},
    {"ZOOM at once", Cue(CueType::Zoom, A, 3), 0.05, 3, 990, true},
    {"NEXT at once", Cue(CueType::Next, A, 2), 0.05, 12, 990, true},
    {"BACK at once", Cue(CueType::Back, A, 3), 0.05, 7, 990, true},
    {"HOME to 0 and dark", Cue(CueType::Home, A), 0.05, 0, 0, true},
    {"ESTB dark", Cue(CueType::Estb, A), 0.05, 10, 990, false},
    {"DISS keeps the slide while fading", Cue(CueType::Diss, A, 2), 0.5, 10, 495, true},  // 1 s fade
    {"DISS changes the slide once dark", Cue(CueType::Diss, A, 2), 1.2, 11, 0, true},
    {"ALTN off keeps the slide", Cue(CueType::Altn, A, 2), 1.2, 10, 0, true},
    {"FADE to 30 % moves 495 a second", Cue(CueType::Fade, A, 4, 3), 1.0, 10, 990 - 495, true},
    {"FADE to 30 % at rest", Cue(CueType::Fade, A, 4, 3), 1.5, 10, 297, true},
};

class CueRuleTest : public ::testing::TestWithParam<CueCase> {};

TEST_P(CueRuleTest, OnALitProjector) {
  const CueCase c = GetParam();
  CueRecord cue = c.cue;
  cue.Time = At(2);
  const std::vector<CueRecord> show = {Cue(CueType::Tray, A, 10, 0, At(0)), Cue(CueType::Altn, A, 0, 0, At(0)), cue};
  ShowTimeline timeline(show);
  const ProjectorPicture a = timeline.At(2 + c.after)[0];
  EXPECT_EQ(a.Slide, c.slide);
  EXPECT_NEAR(a.Level, c.level, 1e-6);
  EXPECT_EQ(a.Shining, c.shining);
}

INSTANTIATE_TEST_SUITE_P(Cues, CueRuleTest, ::testing::ValuesIn(CueCases),
                         [](const auto& param_info) {
                           std::string n = param_info.param.name;
                           for (char& ch : n) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

TEST(CueRule, FadeStopHoldsTheLevelAndResumeGoesOn) {
  const std::vector<CueRecord> show = {
      Cue(CueType::Tray, A, 1, 0, At(0)), Cue(CueType::Altn, A, 0, 0, At(0)),
      Cue(CueType::Fade, A, 4, 1, At(1)),  // toward 99 over 2 s: 495 units a second
      Cue(CueType::Fade, A, 0, 0, At(1.5)),  // stop
      Cue(CueType::Fade, A, 0, 0, At(4)),    // resume
  };
  ShowTimeline timeline(show);
  EXPECT_NEAR(timeline.At(1.5)[0].Level, 990 - 247.5, 1e-6);
  EXPECT_NEAR(timeline.At(3.9)[0].Level, 990 - 247.5, 1e-6);
  EXPECT_NEAR(timeline.At(4.5)[0].Level, 990 - 495, 1e-6);
  EXPECT_NEAR(timeline.At(9)[0].Level, 99, 1e-6);
}

TEST(CueRule, PulseBlinksWithTheDisplaysPhase) {
  const std::vector<CueRecord> show = {Cue(CueType::Tray, A, 1, 0, At(0)), Cue(CueType::Altn, A, 0, 0, At(0)),
                                       Cue(CueType::Puls, A, 0, 0, At(0.05)), Cue(CueType::Unp, A, 0, 0, At(2))};
  ShowTimeline timeline(show);
  const struct {
    double t;
    bool shining;
  } samples[] = {{0.1, false}, {0.3, true}, {0.7, false}, {1.1, true}, {1.5, false}, {2.1, true}, {2.3, true}};
  for (const auto& s : samples) EXPECT_EQ(timeline.At(s.t)[0].Shining, s.shining) << "at " << s.t << " s";
}

TEST(CueRule, AnEmptySlotGivesNoLight) {
  const std::vector<CueRecord> show = {Cue(CueType::Altn, A, 0, 0, At(0))};
  ShowTimeline timeline(show);
  const ProjectorPicture a = timeline.At(1)[0];
  EXPECT_EQ(a.Slide, 0);
  EXPECT_EQ(a.Level, 990);
  EXPECT_EQ(a.Light(), 0.0);
}

TEST(BlinkPhase, FollowsTheDisplayTicks) {
  const struct {
    double t;
    bool on;
  } cases[] = {{0.0, false}, {0.19, false}, {0.2, true}, {0.59, true}, {0.6, false}, {0.99, false}, {1.0, true}};
  for (const auto& c : cases) EXPECT_EQ(BlinkPhaseAt(c.t), c.on) << "at " << c.t << " s";
}

TEST(LevelSpeed, AFullSwingTakesTheRateInTenths) {
  EXPECT_DOUBLE_EQ(LevelSpeed(10), 990.0);  // 1 s
  EXPECT_DOUBLE_EQ(LevelSpeed(20), 495.0);  // 2 s
  EXPECT_DOUBLE_EQ(LevelSpeed(FrozenRate), 0.0);
}

TEST(LightSum, ClipsWhereLampsAddAboveFullLight) {
  const std::vector<CueRecord> show = {Cue(CueType::Tray, A | B, 1, 0, At(0)), Cue(CueType::Altn, A | B, 0, 0, At(0))};
  ShowTimeline timeline(show);
  SolidSlides slides({{{0, 1}, {255, 128, 0}}, {{1, 1}, {255, 128, 0}}});
  RgbFrame frame;
  frame.Width = 30;
  frame.Height = 20;
  ComposePicture(timeline.At(1), DefaultLayout(A | B, 1.5), slides, frame);
  // Red 1 + 1 clips at 1; 0.2159 + 0.2159 = 0.4317 linear is code 176.
  EXPECT_EQ(PixelAt(frame, 15, 10), (std::array<std::uint8_t, 3>{255, 176, 0}));
}

TEST(LightSum, ThreeLampsOnOneScreenAndScreensSplitAcrossThreads) {
  constexpr std::uint16_t C = 0x0004, D = 0x0008;
  const std::vector<CueRecord> show = {Cue(CueType::Tray, A | B | C | D, 1, 0, At(0)),
                                       Cue(CueType::Altn, A | B | C, 0, 0, At(0)),
                                       Cue(CueType::Fade, D, 0, 5, At(0))};  // D at half, at once
  ShowTimeline timeline(show);
  // Red, green and blue: each a third of white's light at most, all lit.
  SolidSlides slides({{{0, 1}, {255, 0, 0}}, {{1, 1}, {0, 255, 0}}, {{2, 1}, {0, 0, 255}}, {{3, 1}, {255, 255, 255}}});
  ScreenLayout layout;
  layout.Screens = {{A | B | C, {0, 0, 1, 0.5}}, {D, {0, 0.5, 1, 0.5}}};
  RgbFrame frame;
  frame.Width = 600;
  frame.Height = 800;  // tall enough to be drawn in bands by several threads
  ComposePicture(timeline.At(1), layout, slides, frame);
  // Each screen is 600 x 400, its 3:2 area 600 x 400 as well.
  for (int y : {0, 133, 200, 266, 399}) EXPECT_EQ(PixelAt(frame, 300, y), (std::array<std::uint8_t, 3>{255, 255, 255})) << y;
  for (int y : {400, 533, 600, 666, 799}) EXPECT_EQ(PixelAt(frame, 300, y), (std::array<std::uint8_t, 3>{188, 188, 188})) << y;
}

// A picture is drawn into the frame of the one before (the window and the
// video reuse theirs): whatever the lit screens do not cover must come out
// black, whatever was there, when a screen goes dark or the screens move.
TEST(LightSum, APictureDrawnOverAnotherIsBlackWhereNoLampShines) {
  constexpr std::uint16_t C = 0x0004;
  const std::vector<CueRecord> show = {Cue(CueType::Tray, A | B | C, 1, 0, At(0)), Cue(CueType::Altn, A | C, 0, 0, At(0))};
  ShowTimeline timeline(show);
  SolidSlides slides({{{0, 1}, {255, 255, 255}}, {{1, 1}, {255, 255, 255}}, {{2, 1}, {255, 255, 255}}});
  const PictureState lit = timeline.At(1);
  // Three screens in a row, one dark (B), with black around the 3:2 areas
  // and between screens; then one screen off to the side.
  ScreenLayout three, one;
  three.Screens = {{A, {0, 0, 0.3, 1}}, {B, {0.35, 0, 0.3, 1}}, {C, {0.7, 0.25, 0.3, 0.5}}};
  one.Screens = {{C, {0.5, 0.5, 0.5, 0.5}}};
  for (const ScreenLayout* layout : {&three, &one}) {
    RgbFrame frame;
    frame.Width = 200;
    frame.Height = 60;
    frame.Rgb.assign(200 * 60 * 3, 0x77);
    ComposePicture(lit, *layout, slides, frame);
    int white = 0;
    for (int y = 0; y < frame.Height; ++y) {
      for (int x = 0; x < frame.Width; ++x) {
        const auto px = PixelAt(frame, x, y);
        // Inside a lit screen's area the slide is white, elsewhere black.
        bool inLit = false;
        for (const Screen& screen : layout->Screens) {
          if ((screen.Projectors & (A | C)) == 0) continue;
          const PixelRect r = SlideArea(ToPixels(screen.Place, frame.Width, frame.Height));
          inLit = inLit || (x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height);
        }
        const std::array<std::uint8_t, 3> want = inLit ? std::array<std::uint8_t, 3>{255, 255, 255}
                                                       : std::array<std::uint8_t, 3>{0, 0, 0};
        ASSERT_EQ(px, want) << "at " << x << "," << y << " of " << layout->Screens.size() << " screens";
        white += inLit;
      }
    }
    EXPECT_GT(white, 0);
  }
}

TEST(Srgb, EveryCodeSurvivesTheRoundTrip) {
  for (int c = 0; c < 256; ++c) EXPECT_EQ(EncodeSrgb(DecodeSrgb(static_cast<std::uint8_t>(c))), c);
  EXPECT_EQ(DecodeSrgb(0), 0);
  EXPECT_EQ(DecodeSrgb(255), 65535);
}

}  // namespace
}  // namespace lumora
