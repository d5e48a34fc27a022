// The LTC receiver on real inputs: a file read at its own pace, and a
// private sound server whose null sink plays what lmrtool ltc wrote while
// the receiver listens to the sink's monitor.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/private_pulse.h"
#include "tests/support/run_tool.h"
#include "timecode/ltc_encoder.h"
#include "timecode/ltc_out.h"
#include "timecode/ltc_receiver.h"

namespace lumora {
namespace {

// A fresh folder of the test's own, removed afterwards: suites of several
// checkouts run side by side on one machine, and a fixed name would let one
// run delete the recording another is still writing.
class Scratch {
 public:
  explicit Scratch(const char* name) {
    std::string pattern = ::testing::TempDir() + "/ltc_capture_" + name + "_XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  operator const std::string&() const { return path_; }

 private:
  std::string path_;
};

// Collects readings until `done` says so or limit passes.
template <typename Done>
std::vector<LtcReading> Collect(LtcReceiver& receiver, std::chrono::seconds limit, Done done) {
  std::vector<LtcReading> all;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end && !done(all)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (auto& r : receiver.Take()) all.push_back(r);
  }
  return all;
}

// Frames one after another from `first`, each with the show time of its
// label; the moments of their last bits one frame apart (give or take the
// jitter of the stamps, `slackUs`).
void ExpectContiguous(const std::vector<LtcReading>& got, std::int64_t first, LtcRate rate, double offset_ms,
                      double slack_us) {
  const double frame_us = 1e6 / LtcFramesPerSecond(rate);
  for (std::size_t i = 0; i < got.size(); ++i) {
    const std::int64_t n = first + static_cast<std::int64_t>(i);
    ASSERT_EQ(got[i].Frame.Number, n) << i;
    EXPECT_NEAR(got[i].Frame.ShowTimeMs, LtcFrameMs(n, rate) - offset_ms, 1e-6) << i;
    if (i > 0) {
      EXPECT_NEAR(static_cast<double>(got[i].ArrivedUs - got[i - 1].ArrivedUs), frame_us, slack_us) << i;
    }
  }
}

TEST(LtcCapture, FileAtItsOwnPace) {
  const Scratch scratch("file");
  const std::string& dir = scratch;
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/ltc.wav";
  LtcEncoder encoder(44100, LtcRate::Fps30);
  const std::int64_t first = LtcFrameNumber(*ParseLtcLabel("00:10:00:00"), LtcRate::Fps30);
  const auto samples = EncodeLtcRuns(encoder, {{first, 30}});
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);

  CaptureFailure failure;
  auto capture = MakeAudioCapture("file:" + path, failure);
  ASSERT_NE(capture, nullptr);
  LtcFollowerSettings settings;
  settings.Offset = *ParseLtcLabel("00:09:00:00");
  LtcReceiver receiver(std::move(capture), settings);
  ASSERT_TRUE(receiver.Start(failure)) << failure.Detail;
  const auto got = Collect(receiver, std::chrono::seconds(10), [&](const auto& all) {
    return all.size() >= 30 && receiver.State() == LtcState::Lost;
  });
  ASSERT_EQ(got.size(), 30u);
  // A file's samples come on an exact clock: the frames one frame apart.
  ExpectContiguous(got, first, LtcRate::Fps30, 9 * 60 * 1000.0, 1.0);
  EXPECT_EQ(receiver.State(), LtcState::Lost);  // the file ended
  EXPECT_EQ(receiver.SignalRate(), LtcRate::Fps30);
  EXPECT_EQ(receiver.LatencyUs(), 0);
}

TEST(LtcCapture, MissingFileAndBadSetting) {
  CaptureFailure failure;
  auto capture = MakeAudioCapture("file:/nonexistent/ltc.wav", failure);
  ASSERT_NE(capture, nullptr);
  LtcReceiver receiver(std::move(capture), {});
  EXPECT_FALSE(receiver.Start(failure));
  EXPECT_EQ(failure.Error, CaptureError::DeviceMissing);
  for (const char* setting : {"jack", "alsa:", "file:", "pulse;x"}) {
    CaptureFailure bad;
    EXPECT_EQ(MakeAudioCapture(setting, bad), nullptr) << setting;
    EXPECT_EQ(bad.Error, CaptureError::BadSetting) << setting;
  }
}

TEST(LtcCapture, SinkMonitorOfAPrivateServer) {
  const Scratch scratch("pulse");
  const std::string& dir = scratch;
  ASSERT_FALSE(dir.empty());
  testing::PrivatePulse pulse(dir + "/pulse");
  ASSERT_TRUE(pulse.Ready());
  pulse.UseInThisProcess();
  const std::string path = dir + "/ltc.wav";
  const auto tool = testing::RunProgram(LMRTOOL_PATH, {"ltc", path, "--from", "01:00:00:00", "--length", "3"}, dir);
  ASSERT_EQ(tool.status, 0) << tool.err;

  CaptureFailure failure;
  auto capture = MakeAudioCapture("pulse:ci.monitor", failure);
  ASSERT_NE(capture, nullptr);
  LtcFollowerSettings settings;
  settings.Offset = *ParseLtcLabel("01:00:00:00");
  LtcReceiver receiver(std::move(capture), settings);
  ASSERT_TRUE(receiver.Start(failure)) << failure.Detail;
  EXPECT_EQ(receiver.State(), LtcState::Lost);  // silence before the signal
  pulse.Run({"paplay", "-d", "ci", path});
  const auto got = Collect(receiver, std::chrono::seconds(10), [&](const auto& all) {
    return !all.empty() && receiver.State() == LtcState::Lost;
  });
  ASSERT_GE(got.size(), 70u);  // 75 frames; the server may cut the very first
  const std::int64_t first = got.front().Frame.Number;
  EXPECT_LE(first - LtcFrameNumber(*ParseLtcLabel("01:00:00:00"), LtcRate::Fps25), 3);
  // The server hands the monitor over in fragments; stamps jitter with them.
  ExpectContiguous(got, first, LtcRate::Fps25, LtcFrameMs(LtcFrameNumber(settings.Offset, LtcRate::Fps25), LtcRate::Fps25),
                   5000.0);
  EXPECT_EQ(got.back().Frame.Number, LtcFrameNumber(*ParseLtcLabel("01:00:02:24"), LtcRate::Fps25));
  EXPECT_EQ(receiver.SignalRate(), LtcRate::Fps25);
  EXPECT_FALSE(receiver.Failure().has_value());
}

// A show clock that runs from a time, on CLOCK_MONOTONIC.
class RunningClock final : public ShowClockReader {
 public:
  explicit RunningClock(double from_ms) : fromMs_(from_ms), startUs_(MonotonicUs()) {}
  ClockReading Read() override {
    const std::int64_t now = MonotonicUs();
    return {true, fromMs_ + static_cast<double>(now - startUs_) / 1000.0, now};
  }

 private:
  double fromMs_;
  std::int64_t startUs_;
};

// LTC out into the null sink, recorded from its monitor and read back:
// frames one after another, carrying the show clock's time plus the
// offset, at the clock's pace.
TEST(LtcCapture, LtcOutRecordedFromTheSinkMonitor) {
  const Scratch scratch("out");
  const std::string& dir = scratch;
  ASSERT_FALSE(dir.empty());
  testing::PrivatePulse pulse(dir + "/pulse");
  ASSERT_TRUE(pulse.Ready());
  pulse.UseInThisProcess();
  const std::string recording = dir + "/monitor.raw";
  pulse.StartRecording(recording);

  CaptureFailure failure;
  auto device = MakeAudioStreamOut("pulse:ci", failure);
  ASSERT_NE(device, nullptr);
  const LtcLabel offset{10, 0, 0, 0};
  RunningClock clock(20000);
  LtcOut out(std::move(device), clock, LtcRate::Fps25, offset);
  ASSERT_TRUE(out.Start(failure)) << failure.Detail;
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  out.Stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  pulse.StopRecording();

  const std::string raw = testing::Slurp(recording);
  std::vector<std::int16_t> left;
  for (std::size_t i = 0; i + 4 <= raw.size(); i += 4) {
    left.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[i]) | (static_cast<std::uint8_t>(raw[i + 1]) << 8)));
  }
  LtcFollowerSettings settings;
  settings.SampleRate = 44100;
  settings.Offset = offset;
  LtcFollower follower(settings);
  std::vector<LtcFrame> frames;
  follower.Feed(std::span<const std::int16_t>(left), frames);
  ASSERT_GE(frames.size(), 50u);
  for (std::size_t i = 1; i < frames.size(); ++i) {

    ASSERT_EQ(frames[i].Number, frames[i - 1].Number + 1) << i;
    EXPECT_EQ(frames[i].Rate, LtcRate::Fps25);
  }
  // The clock ran from 20 s; the first frames sound once the stream is up.
  EXPECT_GE(frames.front().ShowTimeMs, 20000.0);
  EXPECT_LE(frames.front().ShowTimeMs, 21000.0);
  // From the first frame to the last the recording holds as much sound as
  // the code counts time: within a millisecond at each end, where the
  // reader places the frame in the resampled recording.
  const double sound_ms = static_cast<double>(frames.back().LastBitSample - frames.front().LastBitSample) * 1000.0 / 44100;
  EXPECT_NEAR(sound_ms, frames.back().ShowTimeMs - frames.front().ShowTimeMs, 2.0);
}

}  // namespace
}  // namespace lumora
