// LTC out while the show clock runs under WAVE and under cadenz AV, in
// lmr32's composition in this process: on a private session bus (the test
// runs under dbus-run-session) where lumora-cadenz plays cadenz AV, and a
// private sound server with two null sinks, "ci" for the show's own sound
// and "ltc" for LTC out. A receiver of the test's own listens to the "ltc"
// sink's monitor and stamps every frame it hears on CLOCK_MONOTONIC, so
// that each frame can be set beside the show clock at the moment it
// sounded:
//   WAVE       the show's wave is itself LTC of its own position, heard by
//              a second receiver on the "ci" sink's monitor;
//   cadenz AV  the stand-in prints every poke with its moment, and its
//              locator is worked out from them as it works it out.
// In each, the frames come in runs, one after another; each run carries
// the show clock, begins where the clock began or jumped, and ends where
// it stopped.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/ctlsim_process.h"
#include "editor/cue_grid.h"
#include "playback/playback_engine.h"
#include "shell/program.h"
#include "tests/dde/bus_helpers.h"
#include "tests/shell/program_fixture.h"
#include "tests/support/private_pulse.h"
#include "timecode/ltc_encoder.h"
#include "timecode/ltc_receiver.h"

namespace lumora::test {
namespace {

constexpr double FrameMs = 40.0;  // 25 fps
// How far a frame's time may lie from the show clock when it is heard: the
// two sides are placed on CLOCK_MONOTONIC through the latencies the sound
// server reports for each stream, which disagree by up to 20 ms on a busy
// machine.
constexpr double SameTimeMs = 30.0;
// The first frame of a run sounds once the reader has found the bits, on
// the first frames after the clock started or jumped: the allowance of LTC
// out under TC int.
constexpr double StartsWithinMs = 400.0;
// After the clock stopped, what LTC out had queued then still sounds (its
// stream holds 60 ms), with the frame under way; where the clock stopped
// inside its last frame is not known closer than a frame.
constexpr double EndsWithinMs = 60.0 + 2 * FrameMs;

// Frames one after another, each following its predecessor.
using FrameRun = std::vector<LtcReading>;

std::vector<FrameRun> RunsOf(const std::vector<LtcReading>& heard) {
  std::vector<FrameRun> runs;
  for (const LtcReading& r : heard) {
    if (runs.empty() || r.Frame.Number != runs.back().back().Frame.Number + 1) runs.emplace_back();
    runs.back().push_back(r);
  }
  return runs;
}

std::string Describe(const std::vector<FrameRun>& runs) {
  std::string s;
  for (const FrameRun& r : runs) {
    char line[96];
    std::snprintf(line, sizeof line, "[%.0f ms .. %.0f ms, %zu frames] ", r.front().Frame.ShowTimeMs,
                  r.back().Frame.ShowTimeMs, r.size());
    s += line;
  }
  return s;
}

// A receiver on a sink's monitor of the private server.
class Listener {
 public:
  bool Start(const std::string& monitor, CaptureFailure& failure) {
    auto capture = MakeAudioCapture("pulse:" + monitor, failure);
    if (!capture) return false;
    receiver_ = std::make_unique<LtcReceiver>(std::move(capture), LtcFollowerSettings{});
    return receiver_->Start(failure);
  }
  void Take() {
    for (const LtcReading& r : receiver_->Take()) heard_.push_back(r);
  }
  std::vector<LtcReading> Stop() {
    Take();
    receiver_->Stop();
    return heard_;
  }

 private:
  std::unique_ptr<LtcReceiver> receiver_;
  std::vector<LtcReading> heard_;
};

// The show clock as the test watches it: each change of the counter, when
// it was first seen. The test's loop reads it without pause, so a change is
// seen within microseconds unless the whole process lost the CPU.
class ClockTrace {
 public:
  void Sample(double ms) {
    if (seen_.empty() || seen_.back().Ms != ms) seen_.push_back({MonotonicUs(), ms});
  }
  // The clock at a moment, from the change seen last before it, while that
  // is no older than two steps; nullopt otherwise.
  std::optional<double> At(std::int64_t us) const {
    auto after = std::upper_bound(seen_.begin(), seen_.end(), us, [](std::int64_t u, const Seen& s) { return u < s.AtUs; });
    if (after == seen_.begin()) return std::nullopt;
    const Seen& last = *std::prev(after);
    if (us - last.AtUs > 20000) return std::nullopt;
    return last.Ms + static_cast<double>(us - last.AtUs) / 1000.0;
  }
  // Whether the clock was moved, started or stopped in the span: a change
  // that does not follow from running on at one ms per ms.
  bool MovedWithin(std::int64_t from_us, std::int64_t to_us) const {
    for (std::size_t i = 1; i < seen_.size(); ++i) {
      if (seen_[i].AtUs < from_us || seen_[i].AtUs > to_us) continue;
      const double ran = static_cast<double>(seen_[i].AtUs - seen_[i - 1].AtUs) / 1000.0;
      if (std::fabs(seen_[i].Ms - seen_[i - 1].Ms - ran) > MovedMs) return true;
    }
    return false;
  }
  // A move of more than half a frame cuts LTC out's frame under way.
  static constexpr double MovedMs = 15.0;

 private:
  struct Seen {
    std::int64_t AtUs;
    double Ms;
  };
  std::vector<Seen> seen_;
};

class LtcOutUnderTheClocks : public ProgramUiTest {
 protected:
  void SetUp() override {
    ProgramUiTest::SetUp();
    pulse = std::make_unique<lumora::testing::PrivatePulse>(Path("pulse"), 44100, std::vector<std::string>{"ltc"});
    ASSERT_TRUE(pulse->Ready());
    pulse->UseInThisProcess();
    ASSERT_TRUE(ctlsim.Start(CtlsimBesideThisProgram(), {}, 10000)) << ctlsim.error();
    CaptureFailure failure;
    ASSERT_TRUE(out.Start("ltc.monitor", failure)) << failure.Detail;
  }
  void TearDown() override {
    EndProgram();
    ctlsim.Stop();
    ProgramUiTest::TearDown();
  }

  // lmr32's composition with LTC out on the "ltc" sink, the show's sound
  // on the default sink, the stand-in controller on COM1.
  void StartProgram(int clock_source, const std::vector<CueRecord>& cues) {
    std::ofstream(Path("lumora.ini")) << "[Ports]\nCOM1=" << ctlsim.ptyPath() << "\nCOM2=" << Path("no-com2")
                                      << "\n[Wave]\nOutput=pulse\n[Timecode]\nLtcOut=pulse:ltc\nLtcOutFps=25\n";
    WriteShow(Path("show.LMR"), cues);
    program = std::make_unique<Program>(ProgramRun{.settingsFolder = home_.path(),
                                                   .shows = {Path("show.LMR")},
                                                   .messages = &boxes_,
                                                   .clockSource = clock_source});
    program->Start(-1);
    program->Shell().Form().show();
    RunFor(300);
    ASSERT_TRUE(boxes_.Shown().empty()) << boxes_.Shown()[0].text;
  }
  // The event loop runs; the receivers' frames are taken meanwhile.
  void RunFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      out.Take();
      if (sound) sound->Take();
      if (program && program->Playback().Engine()) clock.Sample(Engine().Clock().ReadCounter() * 10.0);
    }
  }
  bool RunUntil(const std::function<bool()>& done, int limit_ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limit_ms) RunFor(10);
    return done();
  }
  PlaybackEngine& Engine() { return *program->Playback().Engine(); }
  // In Edit, as the user clicks a cue's row: the clock stands just before
  // it, and Play starts there.
  void SelectRow(int row) {
    CueGrid* grid = program->Shell().Form().MGrid();
    // From another column first: the same cell again moves nothing.
    grid->SetCurrentCell(row, 2);
    grid->SetCurrentCell(row, 1);
  }

  std::unique_ptr<lumora::testing::PrivatePulse> pulse;
  CtlsimProcess ctlsim;
  Listener out;
  std::unique_ptr<Listener> sound;
  ClockTrace clock;
};

// A 16-bit stereo wave at 44100 Hz whose sound is LTC at 25 fps from
// 00:00:00:00: every moment of it says its own position.
void WriteSelfTimedWave(const std::string& path, int seconds) {
  LtcEncoder encoder(44100, LtcRate::Fps25);
  const std::vector<float> ltc = EncodeLtcRuns(encoder, {{0, 25LL * seconds}});
  std::vector<short> stereo;
  stereo.reserve(2 * ltc.size());
  for (float s : ltc) {
    const auto v = static_cast<short>(std::lround(s * 32767.0f));
    stereo.push_back(v);
    stereo.push_back(v);
  }
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << path;
  const auto frames = static_cast<sf_count_t>(ltc.size());
  ASSERT_EQ(sf_writef_short(f, stereo.data(), frames), frames);
  sf_close(f);
}

// Where the wave was heard at a moment, from the nearest of its frames
// (within two frames of it), in the wave's run that was sounding then.
std::optional<double> WaveAt(const FrameRun& wave, std::int64_t at_us) {
  const LtcReading* nearest = nullptr;
  for (const LtcReading& w : wave) {
    if (!nearest || std::llabs(w.ArrivedUs - at_us) < std::llabs(nearest->ArrivedUs - at_us)) nearest = &w;
  }
  if (!nearest || static_cast<double>(std::llabs(nearest->ArrivedUs - at_us)) > 2 * FrameMs * 1000) return std::nullopt;
  return nearest->Frame.ShowTimeMs + static_cast<double>(at_us - nearest->ArrivedUs) / 1000.0;
}

TEST_F(LtcOutUnderTheClocks, UnderWaveEveryFrameCarriesTheSoundsPositionAndPlayAtAnotherCueMovesIt) {
  WriteSelfTimedWave(Path("self.wav"), 30);
  // Play at the first cue (2 s) for 2.5 s, Edit, Play at the second (16 s)
  // for 2.5 s, Edit.
  const std::vector<ShowTime> starts = {40, 320};
  ASSERT_NO_FATAL_FAILURE(StartProgram(ClockSourceWave, {Cue(CueType::Rel, starts[0], 1), Cue(CueType::Rel, starts[1], 2)}));
  ASSERT_TRUE(program->Wave().UseWaveFile(Path("self.wav"))) << boxes_.Shown()[0].text;
  sound = std::make_unique<Listener>();
  CaptureFailure failure;
  ASSERT_TRUE(sound->Start("ci.monitor", failure)) << failure.Detail;
  RunFor(700);
  for (int row : {0, 1}) {
    SelectRow(row);
    Engine().BtnPlayClick(Sender::Button);
    ASSERT_TRUE(program->Wave().Playback().WavePlaying()) << program->Shell().Form().MessageBar()->text().toStdString();
    RunFor(2500);
    Engine().BtnEditClick(Sender::Button);
    RunFor(700);
  }
  const std::vector<FrameRun> wave = RunsOf(sound->Stop());
  const std::vector<FrameRun> ltc = RunsOf(out.Stop());

  // The wave was heard from each cue on: the trace of the show clock.
  ASSERT_EQ(wave.size(), 2u) << Describe(wave);
  for (std::size_t i = 0; i < wave.size(); ++i) {
    EXPECT_GE(wave[i].front().Frame.ShowTimeMs, starts[i] * 50.0) << Describe(wave);
    EXPECT_LE(wave[i].front().Frame.ShowTimeMs, starts[i] * 50.0 + 3 * FrameMs) << Describe(wave);
  }
  // LTC out: a run for each Play, none between.
  ASSERT_EQ(ltc.size(), 2u) << Describe(ltc);
  for (std::size_t i = 0; i < ltc.size(); ++i) {
    SCOPED_TRACE("Play at cue " + std::to_string(i + 1));
    ASSERT_GE(ltc[i].size(), 40u) << Describe(ltc);
    EXPECT_GE(ltc[i].front().Frame.ShowTimeMs, starts[i] * 50.0) << Describe(ltc);
    EXPECT_LE(ltc[i].front().Frame.ShowTimeMs, starts[i] * 50.0 + StartsWithinMs) << Describe(ltc);
    // Edit stopped the sound: the code stops with it.
    EXPECT_LE(ltc[i].back().Frame.ShowTimeMs, wave[i].back().Frame.ShowTimeMs + EndsWithinMs)
        << Describe(ltc) << " against the wave's " << Describe(wave);
    // Frames heard where the wave's trace has no frame near are not
    // judged; most are.
    std::size_t judged = 0;
    for (const LtcReading& r : ltc[i]) {
      const std::optional<double> heard = WaveAt(wave[i], r.ArrivedUs);
      if (!heard) continue;
      ++judged;
      EXPECT_NEAR(r.Frame.ShowTimeMs, *heard, SameTimeMs) << "frame " << r.Frame.Number;
    }
    EXPECT_GE(judged, ltc[i].size() * 3 / 4) << "too few frames sounded beside the wave";
  }
}

// One poke the stand-in printed: {"ms":M,"item":"I","text":"T"}.
struct Poke {
  std::int64_t Ms = 0;
  std::string Item, Text;
};

std::optional<Poke> ParsePoke(const std::string& line) {
  auto field = [&line](const char* name) -> std::optional<std::string> {
    const std::string key = std::string("\"") + name + "\":\"";
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t end = line.find('"', at + key.size());
    if (end == std::string::npos) return std::nullopt;
    return line.substr(at + key.size(), end - at - key.size());
  };
  const std::size_t ms = line.find("{\"ms\":");
  const auto item = field("item"), text = field("text");
  if (ms == std::string::npos || !item || !text) return std::nullopt;
  return Poke{std::stoll(line.substr(ms + 6)), *item, *text};
}

// The stand-in's locator as it keeps it, from the pokes it took: SetTime
// (hh:mm:ss:mmm) moves it, Play runs it, Stop stands it. Times in ms on
// CLOCK_MONOTONIC and of the locator.
class LocatorTrace {
 public:
  void Take(const Poke& p) {
    if (p.Item == "SetTime") {
      int h = 0, m = 0, s = 0, ms = 0;
      if (std::sscanf(p.Text.c_str(), "%d:%d:%d:%d", &h, &m, &s, &ms) != 4) return;
      MoveTo(((h * 60.0 + m) * 60 + s) * 1000 + ms, p.Ms);
      if (playing_) movedAt_.push_back(p.Ms);
    } else if (p.Item == "Play") {
      MoveTo(At(p.Ms), p.Ms);
      playing_ = true;
    } else if (p.Item == "Stop") {
      MoveTo(At(p.Ms), p.Ms);
      playing_ = false;
      stoppedAt_ = p.Ms;
    }
  }
  double At(std::int64_t ms) const { return playing_ ? baseMs_ + static_cast<double>(ms - sinceMs_) : baseMs_; }
  // When it was moved while it played, and when it stopped.
  const std::vector<std::int64_t>& MovedAt() const { return movedAt_; }
  std::optional<std::int64_t> StoppedAt() const { return stoppedAt_; }

 private:
  void MoveTo(double base_ms, std::int64_t since_ms) {
    baseMs_ = base_ms;
    sinceMs_ = since_ms;
  }
  double baseMs_ = 0;
  std::int64_t sinceMs_ = 0;
  bool playing_ = false;
  std::vector<std::int64_t> movedAt_;
  std::optional<std::int64_t> stoppedAt_;
};

test::Run PokeCadenz(const QString& item, const QString& text) {
  return Gdbus({"call", "--session", "--dest", "net.lumora.cadenzAV", "--object-path", "/EEI", "--method",
                "net.lumora.Dde.Poke", item, text});
}

// Under cadenz AV the show clock is the counter, put where the locator is
// by its reports every 100 ms; between them it runs on its own ticks. The
// code is judged against that clock as the test watched it: it breaks only
// where the clock was moved (the start, a report that corrects it, the
// move of the locator), and each frame carries the clock's time.
TEST_F(LtcOutUnderTheClocks, UnderCadenzAvEveryFrameCarriesTheClockAndFollowsTheLocatorsMove) {
  test::Child cadenz;
  ASSERT_TRUE(cadenz.Start(QStringLiteral(LUMORA_CADENZ_PATH), {}));
  ASSERT_EQ(cadenz.Line(10000), "ready");
  ASSERT_NO_FATAL_FAILURE(StartProgram(ClockSourceCadenz, {Cue(CueType::Ctrl, 200, 1), Cue(CueType::Ctrl, 1200, 1)}));
  ASSERT_TRUE(RunUntil([&] { return program->Dde().Connected(); }, 10000)) << "cadenz AV did not answer";
  // The row of the cue at 10 s puts the locator just before it; Play runs
  // it, and 2 s on the locator is moved to 40 s while it plays (as a user
  // of cadenz AV moves it); 2 s later Edit stops it.
  SelectRow(0);
  RunFor(700);
  Engine().BtnPlayClick(Sender::Button);
  RunFor(2000);
  ASSERT_EQ(PokeCadenz("SetTime", "00:00:40:000").exitCode, 0);
  RunFor(2000);
  Engine().BtnEditClick(Sender::Button);
  const double stood = Engine().Clock().ReadCounter() * 10.0;
  RunFor(700);
  const std::vector<LtcReading> heard = out.Stop();

  LocatorTrace locator;
  for (std::string line; !(line = cadenz.Line(200)).empty();) {
    if (auto p = ParsePoke(line)) locator.Take(*p);
  }
  ASSERT_EQ(locator.MovedAt().size(), 1u) << "the locator was moved once while it played";
  ASSERT_TRUE(locator.StoppedAt()) << "Edit told cadenz AV to stop";

  const std::vector<FrameRun> runs = RunsOf(heard);
  ASSERT_GE(heard.size(), 75u) << Describe(runs);
  // From 10 s; then, once, from 40 s, where the locator was moved to.
  EXPECT_GE(heard.front().Frame.ShowTimeMs, 9950.0) << Describe(runs);
  EXPECT_LE(heard.front().Frame.ShowTimeMs, 9950.0 + StartsWithinMs) << Describe(runs);
  const auto moved = std::find_if(heard.begin(), heard.end(), [](const LtcReading& r) { return r.Frame.ShowTimeMs > 30000; });
  ASSERT_NE(moved, heard.end()) << Describe(runs);
  EXPECT_LE(moved->Frame.ShowTimeMs, 40000.0 + StartsWithinMs) << Describe(runs);
  EXPECT_TRUE(std::all_of(moved, heard.end(), [](const LtcReading& r) { return r.Frame.ShowTimeMs >= 40000; }))
      << Describe(runs);
  // A break only where the clock was moved shortly before: what LTC out
  // had queued then, and the frame the reader finds the bits in again.
  constexpr std::int64_t HeardWithinUs = 200000;
  for (std::size_t i = 1; i < heard.size(); ++i) {
    if (heard[i].Frame.Number == heard[i - 1].Frame.Number + 1) continue;
    EXPECT_TRUE(clock.MovedWithin(heard[i].ArrivedUs - HeardWithinUs, heard[i].ArrivedUs))
        << "a break at " << heard[i].Frame.ShowTimeMs << " ms while the clock ran on; " << Describe(runs);
  }
  // Each frame carries the clock when it was heard (its time is true at
  // its last bit, a frame after its start), but for those queued before a
  // move and heard after it.
  std::size_t judged = 0;
  for (const LtcReading& r : heard) {
    const std::optional<double> at = clock.At(r.ArrivedUs);
    if (!at || clock.MovedWithin(r.ArrivedUs - 100000, r.ArrivedUs)) continue;
    ++judged;
    EXPECT_NEAR(r.Frame.ShowTimeMs, *at - FrameMs, SameTimeMs) << "frame " << r.Frame.Number;
  }
  EXPECT_GE(judged, heard.size() / 2) << "the clock was not watched while most frames sounded";
  // Edit stood the clock: the code ends with it.
  EXPECT_LE(heard.back().Frame.ShowTimeMs, stood + EndsWithinMs) << Describe(runs);
}

}  // namespace
}  // namespace lumora::test
