// LTC out on a simulated sound device: a device whose real rate is off its
// nominal one and whose reported moments jitter, a show clock that starts,
// jumps and stops. The output, read back by the follower, carries the show
// clock: every frame starts within 1 ms of the clock passing its time.
#include "timecode/ltc_out.h"

#include <gtest/gtest.h>

#include <random>

#include "timecode/ltc_follower.h"

namespace lumora {
namespace {

struct Device {
  double realRate;  // samples per second of our clock
  double jitterUs;
  std::int64_t t0 = 5000000;  // when sample 0 sounds
  double SoundsUs(std::int64_t sample) const { return static_cast<double>(t0) + static_cast<double>(sample) * 1e6 / realRate; }
};

// A show clock that starts at startUs from startMs, jumps to jumpToMs at
// jumpUs, stops at stopUs.
struct Script {
  std::int64_t startUs, jumpUs, stopUs;
  double startMs, jumpToMs;
  ClockReading At(std::int64_t us) const {
    if (us < startUs || us >= stopUs) return {false, 0, us};
    if (us < jumpUs) return {true, startMs + static_cast<double>(us - startUs) / 1000.0, us};
    return {true, jumpToMs + static_cast<double>(us - jumpUs) / 1000.0, us};
  }
};

// The clock is read this long before the samples sound.
constexpr std::int64_t ReadAheadUs = 20000;

struct OutCase {
  const char* name;
  LtcRate rate;
  double ppm;
  double jitterUs;
};

TEST(LtcOut, FramesStartWithTheShowClock) {
  const OutCase cases[] = {
      {"25 fps, exact device", LtcRate::Fps25, 0, 0},
      {"25 fps, device 200 ppm fast, jitter", LtcRate::Fps25, 200, 400},
      {"30 fps, device 150 ppm slow, jitter", LtcRate::Fps30, -150, 400},
      {"24 fps, device 80 ppm fast", LtcRate::Fps24, 80, 100},
      {"29.97 df, jitter", LtcRate::Fps2997Df, 0, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double nominal = 48000;
    Device device{nominal * (1 + c.ppm * 1e-6), c.jitterUs};
    const Script clock{device.t0 + 1000000, device.t0 + 7000000, device.t0 + 10000000, 30000.0, 600000.0};
    const LtcLabel offset{1, 0, 0, 0};
    LtcOutGenerator generator(nominal, c.rate, offset);
    SoundClockFit fit(nominal);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> jitter(-c.jitterUs, c.jitterUs);
    std::vector<float> signal;
    std::vector<LtcOutStart> starts;
    const std::size_t block = 480;
    for (std::int64_t first = 0; first < static_cast<std::int64_t>(nominal) * 11; first += block) {
      const double sounds = device.SoundsUs(first);
      fit.Add(first, static_cast<std::int64_t>(sounds + jitter(random)));
      const ClockReading reading = clock.At(static_cast<std::int64_t>(sounds) - ReadAheadUs);
      std::vector<float> out(block);
      generator.Fill(out, first, fit, reading, &starts);
      signal.insert(signal.end(), out.begin(), out.end());
    }

    // Each frame starts when the clock passes its time, as heard.
    ASSERT_GT(starts.size(), 200u);
    // The clock is read ahead of the sound, so a stop or a jump is heard up
    // to the read-ahead and a block late: a frame may begin after it on
    // the old time.
    double worst = 0;
    int after_stop = 0, after_jump = 0;
    for (const auto& s : starts) {
      const ClockReading at = clock.At(static_cast<std::int64_t>(device.SoundsUs(s.Sample)));
      if (!at.Running) {
        ++after_stop;
        continue;
      }
      const double sounds_us = device.SoundsUs(s.Sample);
      if (sounds_us >= static_cast<double>(clock.jumpUs) && sounds_us < static_cast<double>(clock.jumpUs) + ReadAheadUs + 10000) {
        ++after_jump;
        continue;
      }
      worst = std::max(worst, std::fabs(at.ShowMs - generator.FrameStartMs(s.Frame)));
    }
    EXPECT_LE(after_stop, 1);
    EXPECT_LE(after_jump, 1);
    EXPECT_LT(worst, 1.0);

    // Read back: contiguous up to the jump, one jump, contiguous after it,
    // and the stop is a loss.
    LtcFollowerSettings settings;
    settings.Offset = offset;
    LtcFollower follower(settings);
    std::vector<LtcFrame> frames;
    follower.Feed(std::span<const float>(signal), frames);
    ASSERT_GT(frames.size(), 200u);
    int jumps = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
      if (frames[i].State == LtcState::Jump) {
        ++jumps;
        EXPECT_NEAR(frames[i].ShowTimeMs, 600000.0, 2 * 1000.0 / LtcFramesPerSecond(c.rate));
      } else {
        EXPECT_EQ(frames[i].Number, frames[i - 1].Number + 1) << i;
      }
      EXPECT_EQ(frames[i].Rate, c.rate);
    }
    EXPECT_EQ(jumps, 1);
    // The code begins with the first whole frame after the clock started
    // (read ahead); the first frame after silence is the reader's to find
    // the bits by, so the second one is the first read.
    const double frame_ms = 1000.0 / LtcFramesPerSecond(c.rate);
    EXPECT_GE(frames.front().ShowTimeMs, 30000.0);
    EXPECT_LE(frames.front().ShowTimeMs, 30000.0 + ReadAheadUs / 1000.0 + 2 * frame_ms);
    EXPECT_EQ(follower.State(), LtcState::Lost);
  }
}

TEST(LtcOut, SilentWhileTheClockStands) {
  LtcOutGenerator generator(48000, LtcRate::Fps25, {});
  SoundClockFit fit(48000);
  std::vector<float> out(48000, 1.0f);
  fit.Add(0, 1000000);
  generator.Fill(out, 0, fit, {false, 12000, 1000000});
  for (float s : out) ASSERT_EQ(s, 0.0f);
}

// The fit finds the device's real rate from jittered moments.
TEST(LtcOut, FitFollowsTheDeviceRate) {
  for (double ppm : {-300.0, 0.0, 250.0}) {
    SoundClockFit fit(48000);
    const double rate = 48000 * (1 + ppm * 1e-6);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> jitter(-500, 500);
    for (std::int64_t k = 0; k < 48000 * 3; k += 240) {
      fit.Add(k, static_cast<std::int64_t>(1e6 + static_cast<double>(k) * 1e6 / rate + jitter(random)));
    }
    EXPECT_NEAR(fit.Rate(), rate, 48000 * 20e-6) << ppm;
    EXPECT_NEAR(fit.SoundUs(48000 * 3), 1e6 + 3e6 * 48000 / rate, 300) << ppm;
  }
}

// A moment taken by a thread that lost the CPU between reading the device
// and the clock is off the line by that long; the fit keeps its line
// through it and stays ready. A device that really moved (it restarted or
// skipped) stays off the line, and the fit follows it.
TEST(LtcOut, FitKeepsItsLineThroughAStrayMoment) {
  struct Case {
    const char* name;
    double strayUs;       // added to one moment
    std::int64_t strayAt;  // that moment's sample
    bool moved;           // and to every moment after it
  };
  const Case cases[] = {
      {"one moment 25 ms late", 25000, 48000 * 2, false},
      {"one moment 22 ms early", -22000, 48000 * 2, false},
      {"5 ms late just after the fit is ready", 5000, 240 * SoundClockFit::ReadyPoints, false},
      {"the device skipped 50 ms", 50000, 48000 * 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundClockFit fit(48000);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-300, 300);
    double worst = 0;
    bool unready = false;
    for (std::int64_t k = 0; k < 48000 * 4; k += 240) {
      const double truth = 1e6 + static_cast<double>(k) * 1e6 / 48000 + (c.moved && k >= c.strayAt ? c.strayUs : 0);
      const double stray = !c.moved && k == c.strayAt ? c.strayUs : 0;
      fit.Add(k, static_cast<std::int64_t>(truth + stray + jitter(random)));
      if (k <= c.strayAt) continue;
      // A move is the device's: followed within a few moments and a start.
      if (c.moved && k < c.strayAt + 240 * (4 + static_cast<std::int64_t>(SoundClockFit::ReadyPoints))) continue;
      unready = unready || !fit.Ready();
      worst = std::max(worst, std::fabs(fit.SoundUs(k) - truth));
    }
    EXPECT_FALSE(unready);
    EXPECT_LT(worst, 300.0);
  }
}

}  // namespace
}  // namespace lumora
