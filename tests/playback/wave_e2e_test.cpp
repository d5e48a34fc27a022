// End to end, bit-exact: the program's main window (offscreen) plays a show
// in WAVE mode into the null sink of a PulseAudio of the test's own; the
// sink's monitor is recorded with parec, and lmrtool decode --raw of the
// recording must give, buffer for buffer, the frames that the show gives
// by a timeline worked out here with a software controller of the test's own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QSettings>
#include <chrono>
#include <sstream>
#include <thread>

#include "devices/frame_decoder.h"
#include "emuctl/soft_controller.h"
#include "playback/program_wave.h"
#include "tests/playback/wave_fixture.h"
#include "tests/shell/ui_fixture.h"
#include "tests/support/private_pulse.h"
#include "tests/support/run_tool.h"

namespace lumora {
namespace {

struct TimedCommand {
  std::int32_t time;
  const char* command;
};

// REL and SNAP cues: their commands are plain (M / S and the new mask).
const std::vector<TimedCommand> kShow = {{4, "M0001"}, {20, "S0003"}, {20, "M0005"}, {40, "S0002"}};

// The frame words the show gives from Play at its first cue, one per 50 ms
// buffer: the start sequence of a model with nothing lit, then each cue in
// the first buffer after the previous one whose read position (just after
// the buffer) reached the cue's time.
std::vector<FrameWord> ExpectedWords(std::size_t buffers) {
  SoftControllerState st{};
  for (const char* c : {"O000", "O100", "O200", "O300", "O400", "O500", "O600", "O700", "O800", "O900",
                        "OA00", "OB00", "OC00", "OD00", "OE00", "OF00", "R0000", "S0000", "LFFFF", "M0000",
                        "\\0000"}) {
    InterpretCommand(st, c);
  }
  std::vector<FrameWord> words;
  std::size_t next = 0;
  for (std::size_t b = 0; b < buffers; ++b) {
    const std::int32_t stepAfter = kShow[0].time + static_cast<std::int32_t>(b) + 1;
    if (next < kShow.size() && stepAfter >= kShow[next].time) InterpretCommand(st, kShow[next++].command);
    std::array<std::uint8_t, 25> f{};
    NextDataTrackFrame(st, f);
    words.push_back(DecodeFrame(f).Word);
  }
  return words;
}

class WaveEndToEnd : public test::UiTest {};

TEST_F(WaveEndToEnd, TheSinksMonitorCarriesTheShowsFramesBitForBit) {
  testing::PrivatePulse pulse(Path("pulse"));
  ASSERT_TRUE(pulse.Ready());
  pulse.UseInThisProcess();
  {
    QSettings ini(home_.path() + QStringLiteral("/lumora.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Wave/Output"), QStringLiteral("pulse"));
  }
  constexpr std::size_t kFrames = 60 * 2205 + 1000;  // 3 s of noise
  ASSERT_TRUE(testing::WriteSound(Path("track.wav"), testing::NoiseSamples(kFrames)));
  std::vector<CueRecord> cues;
  for (const TimedCommand& c : kShow) {
    const bool rel = c.command[0] == 'M';
    cues.push_back(test::Cue(rel ? CueType::Rel : CueType::Snap, c.time,
                             rel ? (c.time == 4 ? 0x0001 : 0x0004) : (c.time == 20 ? 0x0003 : 0x0001)));
  }
  test::WriteShow(Path("show.lmr"), cues);

  ShellProgram& program = Start({Path("show.lmr")});
  ASSERT_EQ(program.Table().CueCount(), 4);
  ProjectorModel model;  // nothing happened before the first cue
  ProgramWave wave;
  wave.Attach(program, state_, home_.path(), model, nullptr);
  dialogs_.Choose(Path("track.wav"));
  program.Form().findChild<QAbstractButton*>(QStringLiteral("BtnWaveSelect"))->click();
  ASSERT_EQ(state_.WaveFileName, Path("track.wav"));

  pulse.StartRecording(Path("capture.raw"));
  wave.StartSoftwarePlay(0);
  ASSERT_TRUE(wave.Playback().WavePlaying()) << program.Form().MessageBar()->text().toStdString();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!wave.Player().Ended() && std::chrono::steady_clock::now() < deadline) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  ASSERT_TRUE(wave.Player().Ended()) << "the wave did not play to its end";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pulse.StopRecording();
  wave.StopWavePlay();

  const auto r = testing::RunProgram(testing::SiblingProgram("lmrtool"), {"decode", Path("capture.raw"), "--raw"},
                                     home_.path().toStdString(), std::chrono::seconds(60), {{"LC_ALL", "C"}});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<FrameWord> got;
  std::istringstream lines(r.out);
  for (std::string l; std::getline(lines, l);) {
    if (l.find("symbols ok   checksum ok") == std::string::npos) continue;
    got.push_back(static_cast<FrameWord>(std::stoul(l.substr(10, 8), nullptr, 16)));
  }
  const std::size_t full = (kFrames - 4 * 2205) / 2205;  // from the first cue at 0.2 s
  EXPECT_EQ(got, ExpectedWords(full)) << r.out;
}

}  // namespace
}  // namespace lumora
