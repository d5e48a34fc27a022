// WAVE play on the real main window (offscreen): the wave file's button
// and menu entry, the name bar, and the start of the output lumora.ini
// names.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QSettings>
#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "playback/program_wave.h"
#include "tests/playback/playback_fixture.h"
#include "tests/playback/wave_fixture.h"
#include "tests/shell/ui_fixture.h"
#include "tests/support/private_pulse.h"

namespace lumora {
namespace {

// The program's wave as the engine's peer, as lmr32's composition hands it.
class WaveAsPeers final : public NoPlaybackPeers {
 public:
  explicit WaveAsPeers(ProgramWave& wave) : wave_(wave) {}
  void StartSoftwarePlay(std::uint16_t from) override { wave_.StartSoftwarePlay(from); }
  void StopWavePlay() override { wave_.StopWavePlay(); }
  std::optional<std::int64_t> WavePositionMs() override { return wave_.WavePositionMs(); }

 private:
  // Only a reference, so the ProgramWave has to outlive this object.
  ProgramWave& wave_;
};

// Runs the main window with a ProgramWave attached to it. Every test calls Begin or BeginWithIni
// first, because wave is null until then, and passes any output setting there, since the file is
// written before the program starts.
class UiWave : public test::UiTest {
 protected:
  void Begin(const char* output = nullptr) {
    if (output) {
      // The inner scope ends the QSettings object, and so writes its value to disk, before the
      // program is started.
      QSettings ini(home_.path() + QStringLiteral("/lumora.ini"), QSettings::IniFormat);
      ini.setValue(QStringLiteral("Wave/Output"), QString::fromUtf8(output));
    }
    BeginWithIni(std::nullopt);
  }
  // lumora.ini as a user types it in an editor (nullopt: left as it is).
  void BeginWithIni(const std::optional<std::string>& text) {
    // The stream is a temporary that closes at the end of this statement, so the text is complete
    // on disk before Start.
    if (text) std::ofstream(Path("lumora.ini"), std::ios::binary | std::ios::trunc) << *text;
    // 30 full buffers of 2205 sample frames (50 ms each at 44100 Hz) and a rest of 100, so the
    // tests also meet a short last buffer.
    ASSERT_TRUE(testing::WriteSound(Path("tone.wav"), testing::NoiseSamples(30 * 2205 + 100)));
    ASSERT_TRUE(testing::WriteSound(Path("tone48.wav"), testing::NoiseSamples(4800), 2, 48000));
    Start();
    // Comes after Start, as it is handed the running program by reference.
    wave = std::make_unique<ProgramWave>(*program_, state_, home_.path(), model, nullptr);
  }
  QString Bar() { return program_->Form().WaveNameBar()->text(); }
  void Click() {
    program_->Form().findChild<QAbstractButton*>(QStringLiteral("BtnWaveSelect"))->click();
    QApplication::processEvents();
  }
  ProjectorModel model;
  std::unique_ptr<ProgramWave> wave;
};

// tone.wav is taken first so that the refusal of tone48.wav has something to preserve: the name
// bar and WaveFileName must both still show the first file.
TEST_F(UiWave, TheButtonAndTheMenuEntryChooseAndARefusedFileChangesNothing) {
  Begin();
  const QString before = Bar();
  dialogs_.Choose(Path("tone.wav"));
  Click();
  EXPECT_EQ(Bar(), QStringLiteral(" tone.wav"));
  EXPECT_EQ(state_.WaveFileName, Path("tone.wav"));
  ASSERT_EQ(dialogs_.Shown().size(), 1u);
  EXPECT_EQ(dialogs_.Shown()[0].request.title, "Open wave File");
  EXPECT_NE(before, Bar());

  dialogs_.Choose(Path("tone48.wav"));
  program_->Form().Entry("WAVEDateiwhlen2")->trigger();
  QApplication::processEvents();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  // rfind with position 0 tests for a prefix, leaving the rest of the message open.
  EXPECT_EQ(boxes_.Shown()[0].text.rfind("The file tone48.wav is 16-bit PCM, stereo, 48000 Hz.", 0), 0u)
      << boxes_.Shown()[0].text;
  EXPECT_EQ(Bar(), QStringLiteral(" tone.wav"));
  EXPECT_EQ(state_.WaveFileName, Path("tone.wav"));
}

TEST_F(UiWave, InPlayModeTheChoiceDoesNothing) {
  Begin();
  // Set directly in the shared state, without starting the engine. An empty dialog list then shows
  // that the click was dropped before asking for a file.
  state_.PlayMode = true;
  dialogs_.Choose(Path("tone.wav"));
  Click();
  EXPECT_TRUE(dialogs_.Shown().empty());
  EXPECT_TRUE(state_.WaveFileName.empty());
}

// The cue stands at step 10, so play starts 0.5 s or ten buffers into the file. Of the 30 buffers
// and 100 frames, 20 buffers and 100 frames remain, and two channels double that count of samples.
TEST_F(UiWave, PlayIntoAFileOutputWritesTheShowsSound) {
  const std::string out = Path("played.wav");
  Begin(("file:" + out).c_str());
  dialogs_.Choose(Path("tone.wav"));
  Click();
  program_->Table()[0].Type = static_cast<std::uint8_t>(CueType::Rel);
  program_->Table()[0].Target = 1;
  program_->Table()[0].Time = 10;
  program_->Table().SetCueCount(1);
  wave->StartSoftwarePlay(0);
  ASSERT_TRUE(wave->Playback().WavePlaying());
  ASSERT_TRUE(wave->WavePositionMs().has_value());
  // The file output writes as fast as the main loop lets it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!wave->Player().Ended() && std::chrono::steady_clock::now() < deadline) QApplication::processEvents();
  ASSERT_TRUE(wave->Player().Ended());
  // 66250 sample frames times 1000 over 44100 is 1502 ms, rounded down.
  EXPECT_EQ(wave->WavePositionMs(), std::optional<std::int64_t>((30 * 2205 + 100) * 1000 / 44100))
      << "at the end the position stays at the end; WAVE play lasts until Edit";
  wave->StopWavePlay();
  EXPECT_FALSE(wave->Playback().WavePlaying());
  SF_INFO info{};
  const std::vector<short> got = testing::ReadSound(out, &info);
  EXPECT_EQ(got.size(), 2u * (20 * 2205 + 100)) << "from the cue's time (0.5 s) to the end";
}

// The three causes are a missing device, an unknown output name and a missing file. Each must
// leave WAVE play off and put its own text in the message bar.
TEST_F(UiWave, AnOutputThatCannotStartIsSaidInTheMessageBarAndPlayGoesOn) {
  struct Case {
    const char* output;
    bool chooseFile;
    const char* says;
  };
  for (const Case& c : {Case{"alsa:hw:97,0", true, "No sound: sound device not found"},
                        Case{"oss", true, "No sound: unknown setting [Wave] Output"},
                        Case{"pulse", false, "No sound: no wave file chosen"}}) {
    SCOPED_TRACE(c.output);
    // From the second round on, the last round's program is still up and has to go before its
    // successor starts.
    if (program_) {
      program_->Form().close();
      program_.reset();
      wave->Player().CloseFile();  // as the program's end closes the wave output
      wave.reset();
    }
    // A new state drops the file name chosen in the round before; the last case depends on there
    // being none.
    state_ = ShellState{};
    Begin(c.output);
    if (c.chooseFile) {
      dialogs_.Choose(Path("tone.wav"));
      Click();
    }
    wave->StartSoftwarePlay(0);
    EXPECT_FALSE(wave->Playback().WavePlaying());
    EXPECT_EQ(program_->Form().MessageBar()->text().toStdString().rfind(c.says, 0), 0u)
        << program_->Form().MessageBar()->text().toStdString();
  }
}

// The first three spellings must all lead to the device name hw:1,0, comma included: plain, with
// CRLF, spaces and a trailing comment, and in quotes. The last two are refused with the setting
// quoted back.
TEST_F(UiWave, AnOutputTypedByHandIsTakenAsWrittenAndOneNamingNothingIsRefusedByName) {
  struct Case {
    const char* ini;
    const char* says;
  };
  for (const Case& c : {
           Case{"[Wave]\nOutput=alsa:hw:1,0\n", "No sound: sound device not found (hw:1,0"},
           Case{"[Wave]\r\nOutput = alsa:hw:1,0    ; the raw device\r\n", "No sound: sound device not found (hw:1,0"},
           Case{"[Wave]\nOutput=\"alsa:hw:1,0\"\n", "No sound: sound device not found (hw:1,0"},
           Case{"[Wave]\nOutput=alsa:\n", "No sound: unknown setting [Wave] Output (alsa:)"},
           Case{"[Wave]\nOutput=pulse,alsa\n", "No sound: unknown setting [Wave] Output (pulse,alsa)"},
       }) {
    SCOPED_TRACE(c.ini);
    if (program_) {
      program_->Form().close();
      program_.reset();
      wave->Player().CloseFile();
    }
    state_ = ShellState{};
    BeginWithIni(c.ini);
    dialogs_.Choose(Path("tone.wav"));
    Click();
    wave->StartSoftwarePlay(0);
    EXPECT_FALSE(wave->Playback().WavePlaying());
    EXPECT_EQ(program_->Form().MessageBar()->text().toStdString().rfind(c.says, 0), 0u)
        << program_->Form().MessageBar()->text().toStdString();
  }
}

TEST_F(UiWave, AFileOutputWhosePathHoldsACommaWritesThere) {
  // The name holds a comma and a space, and both must survive the reading of the setting.
  const std::string out = Path("show, take 2.wav");
  BeginWithIni("[Wave]\nOutput=file:" + out + "\n");
  dialogs_.Choose(Path("tone.wav"));
  Click();
  // No cue is set up, so play begins at the start of the file and the output has its full length.
  wave->StartSoftwarePlay(0);
  ASSERT_TRUE(wave->Playback().WavePlaying()) << program_->Form().MessageBar()->text().toStdString();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!wave->Player().Ended() && std::chrono::steady_clock::now() < deadline) QApplication::processEvents();
  ASSERT_TRUE(wave->Player().Ended());
  wave->StopWavePlay();
  SF_INFO info{};
  EXPECT_EQ(testing::ReadSound(out, &info).size(), 2u * (30 * 2205 + 100));
}

TEST_F(UiWave, ASinkAt48kHzIsSaidInTheMessageBarWhileTheShowPlaysOn) {
  testing::PrivatePulse pulse(Path("pulse"), 48000);
  ASSERT_TRUE(pulse.Ready());
  // Has to be set before play connects, as the PulseAudio client library takes its server from
  // this variable.
  setenv("PULSE_SERVER", ("unix:" + pulse.SocketPath()).c_str(), 1);
  Begin("pulse");
  dialogs_.Choose(Path("tone.wav"));
  Click();
  wave->StartSoftwarePlay(0);
  EXPECT_TRUE(wave->Playback().WavePlaying()) << program_->Form().MessageBar()->text().toStdString();
  EXPECT_EQ(program_->Form().MessageBar()->text().toStdString(), "Data track will be altered: output ci (48000 Hz)");
  wave->StopWavePlay();
  unsetenv("PULSE_SERVER");
}

// The engine's Play and Edit on the program's wave, into a sound server of
// the test's own: what Lumora leaves playing shows as a stream on it.
TEST_F(UiWave, EditAfterTheSourceLeftWaveInPlayLeavesNoStreamOnTheSoundServer) {
  testing::PrivatePulse pulse(Path("pulse"));
  ASSERT_TRUE(pulse.Ready());
  setenv("PULSE_SERVER", ("unix:" + pulse.SocketPath()).c_str(), 1);
  // pactl prints one line per playing stream, so empty output means that no stream is left on a
  // sink.
  auto streams = [&pulse] { return pulse.Run({"pactl", "list", "short", "sink-inputs"}); };
  Begin("pulse");
  dialogs_.Choose(Path("tone.wav"));
  Click();
  // A second engine, apart from the window's own program. It reaches the window's wave through
  // f.peers.wave, which must be set before Play.
  test::PlaybackFixture f(ClockSourceWave);
  f.Show({{10, 0}, {20, 0}});
  WaveAsPeers asPeers(*wave);
  f.peers.wave = &asPeers;

  f.engine.BtnPlayClick(Sender::Button);
  ASSERT_TRUE(wave->Playback().WavePlaying()) << program_->Form().MessageBar()->text().toStdString();
  EXPECT_FALSE(streams().empty()) << "the wave plays as a stream of Lumora's";
  // After this the source is no longer WAVE, so Edit has to stop the sound without going by the
  // current source.
  f.engine.SelectClockSource(ClockSourceTcInt);  // F9
  f.engine.BtnEditClick(Sender::Button);
  EXPECT_FALSE(wave->Playback().WavePlaying());
  EXPECT_EQ(streams(), "");
  unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace lumora
