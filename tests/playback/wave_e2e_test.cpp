// End to end, bit-exact: lmr32 (offscreen) plays a show in WAVE mode into
// the null sink of a PulseAudio of the test's own; the sink's monitor is recorded with parec, and lmrtool decode --raw
// of the recording must give, buffer for buffer, the frames that the show gives by a timeline worked out here with a
// software controller of the test's own.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "devices/ctlsim_process.h"
#include "devices/frame_decoder.h"
#include "emuctl/soft_controller.h"
#include "tests/playback/wave_fixture.h"
#include "tests/shell/ui_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/private_pulse.h"
#include "tests/support/run_tool.h"

namespace lumora {
namespace {

struct TimedCommand {
  std::int32_t time;
  const char* command;
};

// REL and SNAP cues: their commands are plain (M / S and the new mask).
const std::vector<TimedCommand> Show = {{4, "M0001"}, {20, "S0003"}, {20, "M0005"}, {40, "S0002"}};

// The frame words the show gives from Play at its first cue, one per 50 ms
// buffer: the start sequence of a model with nothing lit, then each cue in
// the first buffer after the previous one whose read position (just after
// the buffer) reached the cue's time.
std::vector<FrameWord> ExpectedWords(std::size_t buffers) {
  SoftControllerState st{};
  for (const char* c : {"O000", "O100", "O200", "O300", "O400", "O500",  "O600",  "O700",  "O800",  "O900",  "OA00",
                        "OB00", "OC00", "OD00", "OE00", "OF00", "R0000", "S0000", "LFFFF", "M0000", "\\0000"}) {
    InterpretCommand(st, c);
  }
  std::vector<FrameWord> words;
  std::size_t next = 0;
  for (std::size_t b = 0; b < buffers; ++b) {
    const std::int32_t stepAfter = Show[0].time + static_cast<std::int32_t>(b) + 1;
    if (next < Show.size() && stepAfter >= Show[next].time) InterpretCommand(st, Show[next++].command);
    std::array<std::uint8_t, 25> f{};
    NextDataTrackFrame(st, f);
    words.push_back(DecodeFrame(f).Word);
  }
  return words;
}

std::vector<FrameWord> DecodedWords(const std::string& out) {
  std::vector<FrameWord> got;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);) {
    if (l.find("symbols ok   checksum ok") == std::string::npos) continue;
    got.push_back(static_cast<FrameWord>(std::stoul(l.substr(10, 8), nullptr, 16)));
  }
  return got;
}

// How a run is disturbed while lmr32 plays. A machine that is busy takes
// the CPU from the program now and then, all its threads at once; the ten
// buffers of lead are there so that the sound carries on meanwhile.
struct PlayRun {
  const char* name;
  std::chrono::milliseconds heldStill;  // lmr32 stopped (SIGSTOP) this long
};

TEST(WaveEndToEnd, Lmr32PlaysTheShowIntoTheSinkAndItsMonitorCarriesTheFramesBitForBit) {
  const PlayRun runs[] = {
      {"undisturbed", std::chrono::milliseconds(0)},
      {"held still for 250 ms while it plays", std::chrono::milliseconds(250)},
  };
  for (const PlayRun& run : runs) {
    SCOPED_TRACE(run.name);
    testing::TempDir dir;
    testing::PrivatePulse pulse(dir / "pulse");
    ASSERT_TRUE(pulse.Ready());
    constexpr std::size_t Frames = 60 * 2205 + 1000;  // 3 s of noise
    ASSERT_TRUE(testing::WriteSound(dir / "track.wav", testing::NoiseSamples(Frames)));
    std::vector<CueRecord> cues;
    for (const TimedCommand& c : Show) {
      const bool rel = c.command[0] == 'M';
      cues.push_back(test::Cue(rel ? CueType::Rel : CueType::Snap, c.time,
                               rel ? (c.time == 4 ? 0x0001 : 0x0004) : (c.time == 20 ? 0x0003 : 0x0001)));
    }
    test::WriteShow(dir / "show.LMR", cues);
    {
      std::ofstream ini(dir / "lumora.ini");
      ini << "[Wave]\nOutput=pulse\n";
    }

    // The program needs a controller line to enable Play; the stand-in
    // takes it. The sound goes to the private server only.
    CtlsimProcess sim;
    ASSERT_TRUE(sim.Start(CtlsimBesideThisProgram(), {"--log", dir / "ctl.log"}, 10000)) << sim.error();
    pulse.StartRecording(dir / "capture.raw");
    std::vector<std::string> env = {"LUMORA_HOME=" + dir.path(), "LUMORA_COM1=" + sim.ptyPath(),
                                    "QT_QPA_PLATFORM=offscreen", "LANG=C", "LC_ALL="};
    for (const auto& [k, v] : pulse.Environment()) env.push_back(k + "=" + v);
    test::ChildProcess lmr32;
    ASSERT_TRUE(lmr32.Start(testing::SiblingProgram("lmr32"),
                            {"--clock", "wave", "--wave", dir / "track.wav", "--play", dir / "show.LMR"}, env,
                            dir / "lmr32.out", dir / "lmr32.err"));

    // Every full buffer from the first cue (0.2 s) on, then the end.
    const std::size_t full = (Frames - 4 * 2205) / 2205;
    const std::vector<FrameWord> expected = ExpectedWords(full);
    testing::ToolResult decoded;
    bool disturbed = run.heldStill.count() == 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(disturbed ? 500 : 50));
      decoded = testing::RunProgram(testing::SiblingProgram("lmrtool"), {"decode", dir / "capture.raw", "--raw"},
                                    dir.path(), std::chrono::seconds(60), {{"LC_ALL", "C"}});
      const std::size_t arrived = DecodedWords(decoded.out).size();
      // Once the sound is under way, well before its end.
      if (!disturbed && arrived >= 3) {
        lmr32.Signal(SIGSTOP);
        std::this_thread::sleep_for(run.heldStill);
        lmr32.Signal(SIGCONT);
        disturbed = true;
        ASSERT_LT(arrived, expected.size() / 2) << "the show was nearly over before lmr32 was held";
      }
      if (decoded.out.find("end of the data track") != std::string::npos && arrived >= expected.size()) break;
    }
    pulse.StopRecording();
    lmr32.Signal(SIGTERM);
    EXPECT_EQ(lmr32.Wait(30000), 0) << lmr32.Err();
    sim.Stop();

    decoded = testing::RunProgram(testing::SiblingProgram("lmrtool"), {"decode", dir / "capture.raw", "--raw"},
                                  dir.path(), std::chrono::seconds(60), {{"LC_ALL", "C"}});
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(DecodedWords(decoded.out), expected) << decoded.out << lmr32.Err();
  }
}

}  // namespace
}  // namespace lumora
