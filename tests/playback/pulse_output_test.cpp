// The sound-server output against a private PulseAudio with a null sink:
// what the player hands over arrives at the sink's monitor sample for
// sample, and a sink that would change it is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "emuctl/soft_controller.h"
#include "playback/wave_playback.h"
#include "playback/wave_texts.h"
#include "tests/playback/wave_fixture.h"
#include "tests/support/private_pulse.h"

namespace lumora {
namespace {

using testing::PrivatePulse;
using testing::TempDir;

// Plays a sound with its data track twice, into a file and into a private sound server, and looks
// for the file's bytes in what the server's monitor recorded; further tests cover the sink report
// and a missing server. The output's thread posts work to a queue that the test thread must keep
// running, or the player's end is not noticed. This controller serves as command receiver and as
// frame source on one state, so the commands given shape the frames that follow.
struct LocalSoftController : SoftwareController, DataTrackFrames {
  SoftControllerState state{};
  void Command(const char* text) override { InterpretCommand(state, text); }
  void Get25(std::uint8_t* frame) override {
    NextDataTrackFrame(state, std::span<std::uint8_t, DataTrackFrameBytes>(frame, DataTrackFrameBytes));
  }
};

// The main thread's queue of work posted by the output's thread.
class MainLoop {
 public:
  // The returned function keeps a pointer to this loop, so the loop must outlive every player it
  // was given to.
  WavePlayer::Post Poster() {
    return [this](std::function<void()> f) {
      std::lock_guard lock(mutex_);
      work_.push_back(std::move(f));
    };
  }
  // Runs posted work until done() or the limit.
  template <typename Done>
  bool RunUntil(Done done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // The work is taken out under the lock but run after it is released, so a step may itself
      // post without deadlock. What it posts waits for the next pass.
      std::vector<std::function<void()>> now;
      {
        std::lock_guard lock(mutex_);
        now.swap(work_);
      }
      for (auto& f : now) f();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> work_;
};

// Plays in.wav from the start through output with the data track of a
// show of two REL cues; returns whether it played to the end.
bool PlayThrough(const std::string& in, std::unique_ptr<WaveOutput> output, MainLoop& loop,
                 WaveOutputFailure& failure) {
  CueTable table;
  table[0].Type = static_cast<std::uint8_t>(CueType::Rel);
  table[0].Target = 1;
  table[0].Time = 4;
  table[1].Type = static_cast<std::uint8_t>(CueType::Rel);
  table[1].Target = 2;
  table[1].Time = 30;
  table.SetCueCount(2);
  SoftwareStream stream;
  LocalSoftController ctl;
  WavePlayer player(loop.Poster());
  std::string reason;
  if (!player.OpenFile(in, reason)) return false;
  // Ownership is given up only after OpenFile succeeded, so the early return above still destroys
  // the output. The factory may run once only, as a second call would make a second owner of the
  // same pointer.
  auto* out = output.release();
  WavePlayback playback(player, stream, ctl, ctl, table,
                        [out](WaveOutputFailure&) { return std::unique_ptr<WaveOutput>(out); });
  StartSoftwarePlay(stream, ctl, ProjectorModel{}, playback, 0);
  // Only a failed start fills in the failure; an unreadable file or a timeout returns false and
  // leaves it as it was.
  if (!playback.WavePlaying()) {
    failure = playback.LastFailure();
    return false;
  }
  return loop.RunUntil([&] { return player.Ended(); }, std::chrono::seconds(30));
}

// Low byte first, the order of the raw capture, so that both can be compared byte by byte: -2
// becomes FE FF.
std::vector<std::uint8_t> Bytes(const std::vector<short>& samples) {
  std::vector<std::uint8_t> b;
  for (short v : samples) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  return b;
}

TEST(PulseOutput, TheMonitorCarriesEverySampleAsPlayed) {
  TempDir dir;
  PrivatePulse pulse(dir / "pulse");
  ASSERT_TRUE(pulse.Ready());
  pulse.UseInThisProcess();
  ASSERT_TRUE(testing::WriteSound(dir / "in.wav", testing::NoiseSamples(40 * 2205 + 500)));

  // The same play into a file gives what the sink should receive.
  MainLoop loop;
  WaveOutputFailure failure;
  ASSERT_TRUE(PlayThrough(dir / "in.wav", MakeFileWaveOutput(dir / "expected.wav"), loop, failure));
  const std::vector<std::uint8_t> expected = Bytes(testing::ReadSound(dir / "expected.wav"));
  // Cue times count 50 ms, which is 2205 frames at 44100 Hz. The first cue at 4 skips 4 * 2205 of
  // the 40 * 2205 + 500 frames; each frame left has two samples of two bytes.
  ASSERT_EQ(expected.size(), 4u * (36 * 2205 + 500)) << "from the first cue at 0.2 s on";

  // Recording starts before the play so that the first sample cannot be missed; the capture
  // therefore begins with an unknown stretch of other data.
  pulse.StartRecording(dir / "capture.raw");
  ASSERT_TRUE(PlayThrough(dir / "in.wav", MakePulseWaveOutput("lumora-test"), loop, failure))
      << WaveOutputFailedText(UiLanguage::English, failure);
  // The last samples may still be on their way to the monitor when the player reports its end.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pulse.StopRecording();

  const std::vector<std::uint8_t> capture = testing::ReadAll(dir / "capture.raw");
  // The first 4096 bytes, 1024 frames of noise, are enough to find the start; the full comparison
  // follows from there.
  const auto at = std::search(capture.begin(), capture.end(), expected.begin(), expected.begin() + 4096);
  ASSERT_NE(at, capture.end()) << "the start of the sound is not in the capture (" << capture.size() << " bytes)";
  // std::equal below reads as many bytes from the capture as were expected, so a shorter rest
  // would be read past its end.
  ASSERT_GE(static_cast<std::size_t>(capture.end() - at), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), at)) << "the capture differs from what was played";
  // A start off a multiple of four would mean the sound is shifted within a frame, for example by
  // one channel.
  EXPECT_EQ((at - capture.begin()) % 4, 0);
}

TEST(PulseOutput, ASinkThatWouldChangeTheSamplesIsReported) {
  struct Case {
    int rate;
    const char* volume;  // pactl set-sink-volume, or nullptr
    bool exact;
    const char* says;
  };
  const std::vector<Case> cases = {
      {44100, nullptr, true, ""},
      {48000, nullptr, false, "Data track will be altered: output ci (48000 Hz)"},
      {44100, "80%", false, "Data track will be altered: output ci (volume not 100 %)"},
  };
  // Each case gets its own server, since the rate is fixed when it is made and a changed volume
  // would carry over.
  for (const Case& c : cases) {
    TempDir dir;
    PrivatePulse pulse(dir / "pulse", c.rate);
    ASSERT_TRUE(pulse.Ready());
    pulse.UseInThisProcess();
    if (c.volume) pulse.Run({"pactl", "set-sink-volume", "ci", c.volume});
    auto out = MakePulseWaveOutput("lumora-test");
    WaveOutputFailure failure;
    ASSERT_TRUE(out->Open([] {}, failure)) << WaveOutputFailedText(UiLanguage::English, failure);
    const SinkReport sink = out->Sink();
    EXPECT_TRUE(sink.Known);
    EXPECT_EQ(sink.Rate, static_cast<std::uint32_t>(c.rate));
    EXPECT_EQ(sink.Exact(), c.exact) << c.rate;
    if (!c.exact) {
      EXPECT_EQ(SinkNotExactText(UiLanguage::English, sink), c.says);
    }
    out->Close(failure);
  }
}

TEST(PulseOutput, NoServerIsAFailureSaidInTheUsersLanguage) {
  TempDir dir;
  // The temporary directory is new and nothing creates this socket, so the connection has to fail
  // even where the user's own server runs.
  setenv("PULSE_SERVER", ("unix:" + dir / "nobody").c_str(), 1);
  auto out = MakePulseWaveOutput("lumora-test");
  WaveOutputFailure failure;
  EXPECT_FALSE(out->Open([] {}, failure));
  EXPECT_EQ(failure.Error, WaveOutputError::NoServer);
  // Finding the text at position 0 tests the beginning only; details may follow it.
  EXPECT_EQ(WaveOutputFailedText(UiLanguage::German, failure).rfind("Kein Ton: kein Sound-Server erreichbar", 0), 0u)
      << WaveOutputFailedText(UiLanguage::German, failure);
}

}  // namespace
}  // namespace lumora
