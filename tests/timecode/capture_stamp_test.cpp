// Block stamps from what has arrived, through the receiver's sample clock:
// however the capture callback is woken (at once, late, or for several
// fragments in one go) and whatever the input's own latency, a stamp is
// never early, and the sample clock ends at the samples' true moments as
// soon as one callback came at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/audio_capture.h"
#include "timecode/ltc_receiver.h"

namespace lumora {
namespace {

constexpr double Rate = 48000;
constexpr std::int64_t Fragment = 240;  // 5 ms
constexpr std::int64_t FragmentUs = 5000;
constexpr std::int64_t StartUs = 1'000'000;  // the true moment of sample 0

struct Wakeups {
  const char* name;
  std::int64_t lagUs;                // the input's latency and the way to us
  int every;                         // a callback after this many fragments
  std::vector<std::int64_t> lateUs;  // how late each callback runs, in turn
};

class CaptureStamps : public testing::TestWithParam<Wakeups> {};

TEST_P(CaptureStamps, AreNeverEarlyAndSettleOnTheTrueMoments) {
  const Wakeups& w = GetParam();
  SampleClock clock(Rate);
  std::int64_t read = 0;  // samples taken so far
  constexpr int Fragments = 200;
  for (int c = 0; (c + 1) * w.every <= Fragments; ++c) {
    const std::int64_t arrived = static_cast<std::int64_t>(c + 1) * w.every;  // fragments complete
    const std::int64_t now = StartUs + arrived * FragmentUs + w.lagUs + w.lateUs[c % w.lateUs.size()];
    std::int64_t waiting = arrived * Fragment - read;
    while (waiting > 0) {
      const std::int64_t stamp = BlockStartUs(now, w.lagUs, waiting, Rate);
      const std::int64_t truth = StartUs + read * FragmentUs / Fragment;
      EXPECT_GE(stamp, truth) << "fragment at sample " << read;
      clock.Block(read, stamp);
      read += Fragment;
      waiting -= Fragment;
    }
  }
  // The clock may rise by its drift allowance (200 ppm) between callbacks
  // that came at once: microseconds, where a wrong stamp is milliseconds.
  for (std::int64_t sample : {read - Fragment, read - 1}) {
    const std::int64_t truth = StartUs + static_cast<std::int64_t>(static_cast<double>(sample) * 1e6 / Rate + 0.5);
    EXPECT_NEAR(clock.At(sample), truth, 10) << "sample " << sample;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Captures, CaptureStamps,
    testing::Values(Wakeups{"AtOnceForEachFragment", 0, 1, {0}},
                    Wakeups{"FourFragmentsAtATime", 0, 4, {0}},
                    Wakeups{"MostlyLateSometimesAtOnce", 0, 1, {3000, 4500, 3000, 0, 2500}},
                    Wakeups{"SourceLatencyAndTwoAtATime", 12000, 2, {0, 1500, 800}},
                    Wakeups{"LateBurstsOfThree", 300, 3, {6000, 0, 9000}}),
    [](const testing::TestParamInfo<Wakeups>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace lumora
