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

// The server's timing reports, one every ten fragments, taken for the lag:
// now and then one report is too high (a monitor counts the fragment it is
// handing over as latency, a round trip waits on the busy server). A stamp
// made with such a lag is early, and the sample clock, which holds the
// lowest stamps, would keep that error for the rest of the run.
struct Reports {
  const char* name;
  std::int64_t trueLagUs;
  std::vector<std::int64_t> reportedUs;  // in turn
};

class ReportedLags : public testing::TestWithParam<Reports> {};

TEST_P(ReportedLags, AHighReportNowAndThenMakesNoStampEarly) {
  const Reports& r = GetParam();
  SampleClock clock(Rate);
  ReportedLag lag;
  std::int64_t read = 0;
  for (std::size_t report = 0; report < r.reportedUs.size(); ++report) {
    lag.Report(r.reportedUs[report]);
    for (int f = 0; f < 10; ++f) {
      const std::int64_t now = StartUs + (read + Fragment) * FragmentUs / Fragment + r.trueLagUs;
      const std::int64_t stamp = BlockStartUs(now, lag.Us(), Fragment, Rate);
      // Reports a few µs high are noise and harmless; one milliseconds high
      // must not reach a stamp.
      EXPECT_GE(stamp, StartUs + read * FragmentUs / Fragment - 20) << "report " << report << ", lag " << lag.Us();
      clock.Block(read, stamp);
      read += Fragment;
    }
  }
  const std::int64_t last = read - 1;
  EXPECT_NEAR(clock.At(last), StartUs + static_cast<std::int64_t>(static_cast<double>(last) * 1e6 / Rate + 0.5), 10);
}

INSTANTIATE_TEST_SUITE_P(
    Captures, ReportedLags,
    testing::Values(Reports{"AMonitorCountingItsFragment", 0, {0, 5000, 0, 0, 0, 5000, 5000, 0, 0}},
                    Reports{"ASlowRoundTrip", 60, {60, 4903, 4245, 65, 62, 1114, 60}},
                    Reports{"ADeviceWithItsOwnLatency", 12000, {12000, 17000, 12050, 12000, 12000}},
                    Reports{"TheFirstReportTooHigh", 20, {3931, 25, 275, 20, 42, 257}},
                    Reports{"EveryReportRight", 3000, {3000, 3000, 3000, 3000}}),
    [](const testing::TestParamInfo<Reports>& p) { return std::string(p.param.name); });

// A capture thread held up for 41 ms takes the fragments that waited one
// callback each, each stamped "now": late, though no sample was lost. The
// line must stay where it was, since the frames read from those fragments
// are placed by it. Samples really lost make every stamp after them late
// by the same amount; the line follows that once it has held for a while.
TEST(SampleClockLateStamps, AHeldUpThreadLeavesTheLineAndLostSamplesMoveIt) {
  auto truth = [](std::int64_t sample, std::int64_t lost_us) {
    return StartUs + lost_us + static_cast<std::int64_t>(static_cast<double>(sample) * 1e6 / Rate + 0.5);
  };
  SampleClock clock(Rate);
  std::int64_t read = 0;
  for (; read < 100 * Fragment; read += Fragment) clock.Block(read, truth(read, 0));
  const std::int64_t heldUntil = truth(read, 0) + 41000;
  for (int f = 0; f < 8; ++f, read += Fragment) {
    clock.Block(read, BlockStartUs(heldUntil + 20 * f, 0, Fragment, Rate));
    EXPECT_NEAR(clock.At(read + Fragment - 1), truth(read + Fragment - 1, 0), 10) << "held up, fragment " << f;
  }
  for (int f = 0; f < 20; ++f, read += Fragment) clock.Block(read, truth(read, 0));
  EXPECT_NEAR(clock.At(read - 1), truth(read - 1, 0), 10);

  // 30 ms of samples lost: from here on every stamp is 30 ms late.
  for (int f = 0; f < 100; ++f, read += Fragment) clock.Block(read, truth(read, 30000));
  EXPECT_NEAR(clock.At(read - 1), truth(read - 1, 30000), 10) << "after lost samples";
}

}  // namespace
}  // namespace lumora
