// The follower on LTC that libltc's encoder wrote into memory: every rate,
// levels, noise, a start in the middle of a frame, and the events the show
// clock must hear about (a jump, a stop, running backwards).
#include "timecode/ltc_follower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "timecode/ltc_encoder.h"

namespace lumora {
namespace {

std::int64_t Frame(const char* label, LtcRate rate) { return LtcFrameNumber(*ParseLtcLabel(label, rate), rate); }

std::vector<LtcFrame> Follow(LtcFollower& follower, const std::vector<float>& samples) {
  std::vector<LtcFrame> frames;
  // In pieces of odd sizes, as a capture hands them over.
  std::size_t at = 0, piece = 317;
  while (at < samples.size()) {
    const std::size_t n = std::min(piece, samples.size() - at);
    follower.Feed(std::span<const float>(samples.data() + at, n), frames);
    at += n;
    piece = piece * 7 % 1999 + 101;
  }
  return frames;
}

struct SignalCase {
  const char* name;
  LtcRate rate;
  double sampleRate;
  const char* first;   // label of the first frame written
  double gain;         // 0.1: 20 dB down
  double noise;        // peak of uniform noise added
  double cutSamples;   // samples of the first frame left off (start mid-frame)
};

// A clean run of frames in any of these forms is read frame by frame, each
// with the label written, its rate, the show time of its label and the
// position at which its last bit ends.
TEST(LtcFollower, FollowsEveryRateLevelAndStart) {
  const SignalCase cases[] = {
      {"24 fps", LtcRate::Fps24, 48000, "01:00:00:00", 1.0, 0, 0},
      {"25 fps", LtcRate::Fps25, 48000, "01:00:00:00", 1.0, 0, 0},
      {"30 fps", LtcRate::Fps30, 48000, "01:00:00:00", 1.0, 0, 0},
      {"29.97 df over a dropped minute", LtcRate::Fps2997Df, 48000, "00:00:59;10", 1.0, 0, 0},
      {"29.97 df over a tenth minute", LtcRate::Fps2997Df, 48000, "00:09:59;10", 1.0, 0, 0},
      {"25 fps at 44.1 kHz", LtcRate::Fps25, 44100, "10:59:59:00", 1.0, 0, 0},
      {"30 fps at 96 kHz", LtcRate::Fps30, 96000, "00:00:00:00", 1.0, 0, 0},
      {"25 fps 20 dB down", LtcRate::Fps25, 48000, "01:00:00:00", 0.1, 0, 0},
      {"29.97 df 20 dB down at 44.1 kHz", LtcRate::Fps2997Df, 44100, "00:00:59;10", 0.1, 0, 0},
      {"25 fps in noise", LtcRate::Fps25, 48000, "01:00:00:00", 1.0, 0.1, 0},
      {"24 fps 20 dB down in noise", LtcRate::Fps24, 48000, "01:00:00:00", 0.1, 0.01, 0},
      {"25 fps from the middle of a frame", LtcRate::Fps25, 48000, "01:00:00:00", 1.0, 0, 960},
      {"30 fps from near the end of a frame", LtcRate::Fps30, 44100, "01:00:00:00", 1.0, 0, 1400},
  };
  constexpr int Frames = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LtcEncoder encoder(c.sampleRate, c.rate);
    const std::int64_t first = Frame(c.first, c.rate);
    std::vector<float> signal = EncodeLtcRuns(encoder, {{first, Frames}});
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1, 1);
    for (float& s : signal) s = static_cast<float>(s * c.gain + c.noise * noise(random));
    const auto cut = static_cast<std::size_t>(c.cutSamples);
    signal.erase(signal.begin(), signal.begin() + static_cast<std::ptrdiff_t>(cut));

    LtcFollowerSettings settings;
    settings.SampleRate = c.sampleRate;
    settings.Offset = *ParseLtcLabel("01:00:00:00");
    LtcFollower follower(settings);
    const auto frames = Follow(follower, signal);

    // Only a frame begun before the signal is left out.
    ASSERT_EQ(static_cast<int>(frames.size()), Frames - (cut > 0 ? 1 : 0));
    const std::int64_t first_read = first + (cut > 0 ? 1 : 0);
    const double spf = encoder.SamplesPerFrame();
    const double offset_ms = LtcFrameMs(Frame("01:00:00:00", c.rate), c.rate);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const LtcFrame& f = frames[i];
      const std::int64_t n = first_read + static_cast<std::int64_t>(i);
      ASSERT_EQ(f.Number, n) << "frame " << i;
      EXPECT_EQ(f.Label, LtcLabelOf(n, c.rate)) << "frame " << i;
      EXPECT_EQ(f.Rate, c.rate);
      EXPECT_EQ(f.State, LtcState::Locked) << "frame " << i;
      EXPECT_FALSE(f.Reverse);
      EXPECT_NEAR(f.ShowTimeMs, LtcFrameMs(n, c.rate) - offset_ms, 1e-6);
      // The frame ends where the next one begins.
      const double end = (static_cast<double>(n - first) + 1) * spf - c.cutSamples;
      EXPECT_NEAR(static_cast<double>(f.LastBitSample), end, c.sampleRate / 1000.0) << "frame " << i;
    }
    EXPECT_EQ(follower.SignalRate(), c.rate);
    EXPECT_FALSE(follower.FpsMismatch());
  }
}

TEST(LtcFollower, NoiseAloneLocksNothing) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  std::vector<float> signal(48000 * 2);
  for (float& s : signal) s = noise(random);
  LtcFollower follower({});
  EXPECT_TRUE(Follow(follower, signal).empty());
  EXPECT_EQ(follower.State(), LtcState::Lost);
}

struct EventCase {
  const char* name;
  std::vector<LtcRun> runs;
  // The state after each frame read, as letters: L locked, J jump. A frame
  // played backwards is known by the sync word that follows it, so the
  // last of a backwards run is never read; after a stop the decoder needs
  // the first frame back to find the bits again.
  std::string states;
  LtcState end;
};

// What the show clock hears: a move of more than 10 clock steps is one
// jump, a smaller one none; backwards every frame is a jump; three frame
// times of nothing is a stop. LTC carries no checksum: a frame that leaves
// the run counts only when the next one goes on from it, so that one
// misread frame moves nothing.
TEST(LtcFollower, JumpsStopsAndBackwards) {
  const std::int64_t t = Frame("01:00:00:00", LtcRate::Fps25);
  const double spf = 48000.0 / 25;
  const auto silence = [&](double frames) { return LtcRun{0, 0, false, static_cast<std::int64_t>(frames * spf)}; };
  const EventCase cases[] = {
      {"ahead by 10 s", {{t, 10}, {t + 250, 5}}, "LLLLLLLLLL" "JLLLL", LtcState::Locked},
      {"back by 1 s", {{t, 10}, {t - 15, 5}}, "LLLLLLLLLL" "JLLLL", LtcState::Locked},
      {"ahead by 12 frames (480 ms)", {{t, 10}, {t + 22, 5}}, "LLLLLLLLLL" "LLLLL", LtcState::Locked},
      {"ahead by 14 frames (560 ms)", {{t, 10}, {t + 24, 5}}, "LLLLLLLLLL" "JLLLL", LtcState::Locked},
      {"back by two frames (80 ms)", {{t, 10}, {t + 8, 5}}, "LLLLLLLLLL" "LLLLL", LtcState::Locked},
      {"backwards", {{t + 100, 8, true}}, "JJJJJJJ", LtcState::Jump},
      {"forwards, then backwards", {{t, 6}, {t + 5, 6, true}}, "LLLLLL" "JJJJJ", LtcState::Jump},
      {"one misread frame is no jump", {{t, 10}, {t + 500, 1}, {t + 11, 5}}, "LLLLLLLLLL" "LLLLL", LtcState::Locked},
      {"a jump ahead, then back at once", {{t, 10}, {t + 500, 1}, {t + 11, 1}, {t + 512, 3}}, "LLLLLLLLLL" "L" "JLL",
       LtcState::Locked},
      {"a stop", {{t, 10}, silence(4)}, "LLLLLLLLLL", LtcState::Lost},
      {"a gap of two frames is no stop", {{t, 10}, silence(2)}, "LLLLLLLLLL", LtcState::Locked},
      {"a stop, then on at another time", {{t, 10}, silence(5), {t + 1000, 5}}, "LLLLLLLLLL" "LLLL",
       LtcState::Locked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LtcEncoder encoder(48000, LtcRate::Fps25);
    std::vector<float> signal = EncodeLtcRuns(encoder, c.runs);
    LtcFollower follower({});
    const auto frames = Follow(follower, signal);
    std::string states;
    for (const auto& f : frames) states += f.State == LtcState::Jump ? 'J' : 'L';
    EXPECT_EQ(states, c.states);
    EXPECT_EQ(follower.State(), c.end);
  }
}

TEST(LtcFollower, BackwardsFramesCountDown) {
  const std::int64_t t = Frame("00:10:00:00", LtcRate::Fps30);
  LtcEncoder encoder(48000, LtcRate::Fps30);
  std::vector<float> signal = EncodeLtcRuns(encoder, {{t, 10, true}, {0, 0, false, 1600}});
  LtcFollower follower({48000, *ParseLtcFps("auto"), {}});
  const auto frames = Follow(follower, signal);
  ASSERT_GE(frames.size(), 9u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_TRUE(frames[i].Reverse);
    EXPECT_EQ(frames[i].Number, t - static_cast<std::int64_t>(i)) << i;
  }
}

// A set rate the signal contradicts is reported and the signal's own rate
// used; a matching or automatic one is not reported.
TEST(LtcFollower, RateSettingAgainstTheSignal) {
  const struct {
    const char* setting;
    LtcRate signal;
    bool mismatch;
  } cases[] = {
      {"25", LtcRate::Fps30, true},      {"30", LtcRate::Fps2997Df, true}, {"29.97df", LtcRate::Fps30, true},
      {"24", LtcRate::Fps24, false},     {"auto", LtcRate::Fps2997Df, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    LtcEncoder encoder(48000, c.signal);
    const auto signal = EncodeLtcRuns(encoder, {{1000, 12}});
    LtcFollower follower({48000, *ParseLtcFps(c.setting), {}});
    const auto frames = Follow(follower, signal);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().Rate, c.signal);
    EXPECT_EQ(frames.back().Number, 1000 + static_cast<std::int64_t>(frames.size()) - 1);
    EXPECT_EQ(follower.FpsMismatch(), c.mismatch);
  }
}

// A signal off its speed (a tape, a stretched output) is read at the
// nearest rate: 25 fps 1.5 % slow is nearer 25 than 24.
TEST(LtcFollower, OffSpeedSignalKeepsItsRate) {
  const struct {
    LtcRate rate;
    double speed;  // frame length against the nominal one
  } cases[] = {
      {LtcRate::Fps25, 1.015}, {LtcRate::Fps25, 0.985}, {LtcRate::Fps24, 0.985},
      {LtcRate::Fps24, 1.015}, {LtcRate::Fps30, 1.02},  {LtcRate::Fps2997Df, 0.98},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(LtcRateName(c.rate)) + " at " + std::to_string(c.speed));
    LtcEncoder encoder(48000, c.rate);
    std::vector<float> signal;
    for (int i = 0; i < 20; ++i) encoder.AppendFrame(2000 + i, signal, encoder.SamplesPerFrame() * c.speed);
    encoder.AppendEnd(signal);
    LtcFollower follower({});
    const auto frames = Follow(follower, signal);
    ASSERT_EQ(frames.size(), 20u);
    for (const auto& f : frames) {
      EXPECT_EQ(f.Rate, c.rate);
      EXPECT_EQ(f.State, LtcState::Locked);
    }
    EXPECT_EQ(frames.back().Number, 2019);
  }
}

TEST(LtcFollower, SixteenBitSamplesReadAsFloats) {
  LtcEncoder encoder(44100, LtcRate::Fps25);
  const auto signal = EncodeLtcRuns(encoder, {{5000, 20}, {0, 0, false, 2000}});
  std::vector<std::int16_t> s16;
  for (float s : signal) s16.push_back(static_cast<std::int16_t>(std::lround(s * 32767)));
  LtcFollower a({44100, {}, {}}), b({44100, {}, {}});
  std::vector<LtcFrame> from_float = Follow(a, signal), from_s16;
  b.Feed(std::span<const std::int16_t>(s16), from_s16);
  ASSERT_EQ(from_s16.size(), from_float.size());
  ASSERT_EQ(from_s16.size(), 20u);
  for (std::size_t i = 0; i < from_s16.size(); ++i) {
    EXPECT_EQ(from_s16[i].Number, from_float[i].Number);
    EXPECT_NEAR(static_cast<double>(from_s16[i].LastBitSample), static_cast<double>(from_float[i].LastBitSample), 2);
  }
}

}  // namespace
}  // namespace lumora
