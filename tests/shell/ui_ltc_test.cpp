// lmr32's composition following LTC: lumora.ini's [Timecode] names a file
// read at its own pace as the input; TC ext follows it, autoplay starts and
// stops the show with it, and a signal that comes back at another time is
// a jump; the message bar tells each. LTC out, recorded from a private
// sound server's sink, sounds while the own clock runs, carries its time
// and jumps with it. The options dialog's [Timecode]
// group shows the settings in use, refuses a value it cannot take, applies
// OK at once and Save into lumora.ini, read back as typed.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include "platform/plain_ini.h"
#include "playback/playback_engine.h"
#include "shell/main_form.h"
#include "shell/option_dialog.h"
#include "shell/program.h"
#include "tests/shell/program_fixture.h"
#include "tests/support/private_pulse.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_pty.h"
#include "timecode/ltc_encoder.h"

namespace lumora::test {
namespace {

constexpr int Rate = 48000;

std::int64_t FrameOf(const char* label) { return LtcFrameNumber(*ParseLtcLabel(label), LtcRate::Fps25); }

// A mono 16-bit wave of the runs at 25 fps.
void WriteLtc(const std::string& path, const std::vector<LtcRun>& runs) {
  LtcEncoder encoder(Rate, LtcRate::Fps25);
  const std::vector<float> samples = EncodeLtcRuns(encoder, runs);
  SF_INFO info{};
  info.samplerate = Rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << path;
  sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);
}

class LtcProgram : public ProgramUiTest {
 protected:
  // lmr32's composition on a pty as COM1, lumora.ini's [Timecode] as given.
  void StartWith(const std::string& timecode_section, bool autoplay = false) {
    {
      std::ofstream ini(Path("lumora.ini"));
      ini << "[Ports]\nCOM1=" << line.path << "\nCOM2=" << Path("no-com2") << "\n[Timecode]\n" << timecode_section;
    }
    Settings cfg;
    cfg.Autoplay = autoplay;
    cfg.ClockSource = ClockSourceTcExt;
    std::string reason;
    ASSERT_TRUE(WriteConfig(cfg, 0, Path("LUMORA.CFG"), &reason)) << reason;
    WriteShow(Path("show.LMR"), {Cue(CueType::Ctrl, 100, 1), Cue(CueType::Ctrl, 1200, 1)});
    program = std::make_unique<Program>(
        ProgramRun{.settingsFolder = home_.path(), .shows = {Path("show.LMR")}, .messages = &boxes_});
    program->Start(-1);
    program->Shell().Form().show();
  }
  // Runs the event loop until done(), at most limit_ms; every text the
  // message bar showed meanwhile is kept in bar.
  bool RunUntil(const std::function<bool()>& done, int limit_ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limit_ms) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      bar.insert(program->Shell().Form().MessageBar()->text().toStdString());
    }
    return done();
  }
  bool Seen(const std::string& text) const { return bar.count(text) != 0; }
  std::string AllSeen() const {
    std::string all;
    for (const auto& b : bar) all += "[" + b + "] ";
    return all;
  }
  PlaybackEngine& Engine() { return *program->Playback().Engine(); }
  double ClockS() { return Engine().Clock().Now() / 20.0; }

  Pty line;
  std::set<std::string> bar;
};

TEST_F(LtcProgram, TcExtFollowsTheSignalStopsWithItAndJumpsWhereItComesBack) {
  // 01:00:10:00 for 3 s, 1.5 s of nothing, then 01:00:40:00 for 3 s; the
  // offset makes that show time 10 s and 40 s.
  const std::string wav = Path("ltc.wav");
  WriteLtc(
      wav,
      {{FrameOf("01:00:10:00"), 75}, {0, 0, false, Rate * 3 / 2}, {FrameOf("01:00:40:00"), 75}, {0, 0, false, Rate}});
  ASSERT_NO_FATAL_FAILURE(StartWith("Input=ltc\nLtcDevice=file:" + wav + "\nLtcOffset=01:00:00:00\n", true));
  ASSERT_TRUE(boxes_.Shown().empty()) << boxes_.Shown()[0].text;
  ASSERT_EQ(Engine().ClockSource(), ClockSourceTcExt);

  // Autoplay starts the show with the signal, at its time.
  ASSERT_TRUE(RunUntil([&] { return Engine().Playing(); }, 5000)) << AllSeen();
  EXPECT_GE(ClockS(), 10.0);
  EXPECT_LE(ClockS(), 10.5);
  ASSERT_TRUE(RunUntil([&] { return ClockS() >= 12.0; }, 4000)) << "the clock follows; " << ClockS();
  EXPECT_TRUE(Engine().Playing());
  // The first frame moves the clock from 0 to 10 s: found and a jump.
  EXPECT_TRUE(Seen("LTC locked (25 fps) \xE2\x80\x93 Time-Code jump detected !")) << AllSeen();

  // The signal stops: the tape has stopped, Play returns to Edit and the
  // clock stands where the signal ended.
  ASSERT_TRUE(RunUntil([&] { return !Engine().Playing(); }, 4000)) << ClockS();
  const double stood = ClockS();
  EXPECT_GE(stood, 12.5);
  EXPECT_LE(stood, 13.3);
  EXPECT_TRUE(Seen("LTC lost")) << AllSeen();

  // It comes back 27 s on: Play again, there, told as a jump.
  ASSERT_TRUE(RunUntil([&] { return Engine().Playing(); }, 4000)) << AllSeen();
  ASSERT_TRUE(RunUntil([&] { return ClockS() >= 40.0; }, 2000)) << ClockS();
  EXPECT_LE(ClockS(), 41.0);
  EXPECT_TRUE(Seen("LTC locked (25 fps) \xE2\x80\x93 Time-Code jump detected !")) << AllSeen();
  // And once more it ends.
  ASSERT_TRUE(RunUntil([&] { return !Engine().Playing(); }, 5000)) << ClockS();
  EXPECT_GE(ClockS(), 42.5);
}

TEST_F(LtcProgram, TheControllersChoiceFollowsNoLtc) {
  ASSERT_NO_FATAL_FAILURE(StartWith("Input=controller\n"));
  EXPECT_FALSE(program->Timecode().Following());
  EXPECT_FALSE(program->Playback().Replies().TimecodeFromLtc);
}

TEST_F(LtcProgram, AnInputThatCannotStartIsToldInABox) {
  ASSERT_NO_FATAL_FAILURE(StartWith("Input=ltc\nLtcDevice=file:" + Path("none.wav") + "\nLtcFps=60\n"));
  ASSERT_TRUE(RunUntil([&] { return boxes_.Shown().size() >= 2; }, 3000));
  EXPECT_EQ(boxes_.Shown()[0].text, "lumora.ini: [Timecode] LtcFps=60 is not valid; the default is used.");
  EXPECT_EQ(boxes_.Shown()[1].text.rfind("LTC input file:" + Path("none.wav") + ": ", 0), 0u) << boxes_.Shown()[1].text;
  EXPECT_EQ(boxes_.Shown()[1].kind, MsgKind::Error);
  EXPECT_FALSE(program->Timecode().Following());
}

// Frames decoded from the sink's monitor recording (16-bit stereo, 44.1 kHz).
std::vector<LtcFrame> DecodeRecording(const std::string& path) {
  const std::string raw = testing::Slurp(path);
  std::vector<std::int16_t> left;
  for (std::size_t i = 0; i + 4 <= raw.size(); i += 4) {
    left.push_back(
        static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[i]) | (static_cast<std::uint8_t>(raw[i + 1]) << 8)));
  }
  LtcFollowerSettings settings;
  settings.SampleRate = 44100;
  LtcFollower follower(settings);
  std::vector<LtcFrame> frames;
  follower.Feed(std::span<const std::int16_t>(left), frames);
  return frames;
}

TEST_F(LtcProgram, LtcOutSoundsWhileTheOwnClockRunsAndJumpsWithIt) {
  testing::PrivatePulse pulse(Path("pulse"));
  ASSERT_TRUE(pulse.Ready());
  pulse.UseInThisProcess();
  ASSERT_NO_FATAL_FAILURE(StartWith("LtcOut=pulse:ci\nLtcOutFps=25\n"));
  RunUntil([&] { return !boxes_.Shown().empty(); }, 300);
  ASSERT_TRUE(boxes_.Shown().empty()) << boxes_.Shown()[0].text;
  Engine().SelectClockSource(ClockSourceTcInt);
  pulse.StartRecording(Path("monitor.raw"));
  // Silence while the clock stands; then Play from 10 s for 1.5 s, a jump
  // to 30 s, 1.5 s more, and Edit.
  RunUntil([] { return false; }, 700);
  Engine().Clock().SetClock(200);
  Engine().SetProjectorsActive(true);
  Engine().BtnPlayClick(Sender::Button);
  RunUntil([] { return false; }, 1500);
  Engine().Clock().SetClock(600);
  RunUntil([] { return false; }, 1500);
  Engine().BtnEditClick(Sender::Button);
  const double stopped_ms = Engine().Clock().Now() * 50.0;
  RunUntil([] { return false; }, 700);
  pulse.StopRecording();

  const std::vector<LtcFrame> frames = DecodeRecording(Path("monitor.raw"));
  ASSERT_GE(frames.size(), 50u);
  // Two runs of frames, each one after another: from 10 s and from 30 s.
  std::size_t jump = 0;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    if (frames[i].Number != frames[i - 1].Number + 1) {
      EXPECT_EQ(jump, 0u) << "a second break at frame " << i;
      jump = i;
    }
  }
  ASSERT_GT(jump, 0u) << "no jump";
  EXPECT_GE(frames.front().ShowTimeMs, 10000.0);
  EXPECT_LE(frames.front().ShowTimeMs, 10400.0);
  EXPECT_GE(frames[jump].ShowTimeMs, 30000.0);
  EXPECT_LE(frames[jump].ShowTimeMs, 30400.0);
  // Nothing after Edit: the last frame is at most a frame past where the
  // clock stopped (the sound still queued then plays out).
  EXPECT_LE(frames.back().ShowTimeMs, stopped_ms + 40.0 + 200.0);
  EXPECT_GE(frames.back().ShowTimeMs, 31000.0);
}

class LtcOptions : public LtcProgram {
 protected:
  TOptionDlg& Dlg() { return program->Shell().OptionDlg(); }
  template <class T>
  T* In(const char* name) {
    T* w = Dlg().findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  std::string Text(const char* name) {
    if (auto* e = Dlg().findChild<QLineEdit*>(QString::fromLatin1(name))) return e->text().toStdString();
    if (auto* c = Dlg().findChild<QComboBox*>(QString::fromLatin1(name))) return c->currentText().toStdString();
    return In<QLabel>(name)->text().toStdString();
  }
  void Type(const char* name, const std::string& text) { In<QLineEdit>(name)->setText(QString::fromStdString(text)); }
  void Choose(const char* name, const char* item) { In<QComboBox>(name)->setCurrentText(QString::fromLatin1(item)); }
  void Press(const char* name) { QTest::mouseClick(In<QPushButton>(name), Qt::LeftButton); }
  // Opens the dialog as the user does and runs the user's part.
  void WithDialog(std::function<void()> user) {
    bool ran = false;
    QTimer::singleShot(0, &Dlg(), [&] {
      ran = true;
      user();
      if (Dlg().isVisible()) Dlg().reject();
    });
    QTest::mouseClick(program->Shell().Form().Button("BtnOption"), Qt::LeftButton);
    EXPECT_TRUE(ran);
  }
};

TEST_F(LtcOptions, TheGroupShowsWhatRunsRefusesWhatItCannotTakeAndSavesAsTyped) {
  const std::string wav = Path("in, a.wav");
  WriteLtc(wav, {{FrameOf("00:00:01:00"), 25}});
  ASSERT_NO_FATAL_FAILURE(
      StartWith("Input=controller\nLtcDevice=alsa:plughw:1,0\nLtcOffset=\"00:59:58;00\"\n"
                "LtcFps=29.97df\nLtcOut=off\nLtcOutFps=24\n"));
  WithDialog([&] {
    EXPECT_TRUE(In<QWidget>("TimecodeBox")->isEnabled());
    EXPECT_EQ(Text("LtcInput"), "Controller");
    EXPECT_EQ(Text("LtcDevice"), "alsa:plughw:1,0");
    EXPECT_EQ(Text("LtcOffset"), "00:59:58;00");
    EXPECT_EQ(Text("LtcFps"), "29.97df");
    EXPECT_EQ(Text("LtcOut"), "off");
    EXPECT_EQ(Text("LtcOutFps"), "24");
    EXPECT_EQ(Text("LtcLatency"), "Latency correction: no LTC input running");

    // Each value it cannot take keeps the dialog open and says which.
    const struct {
      const char* field;
      const char* typed;
      const char* told;
    } bad[] = {
        {"LtcDevice", "jack:system", "LTC input: pulse[:SOURCE], alsa:DEVICE or file:PATH"},
        {"LtcOffset", "00:00:00:29", "Offset: HH:MM:SS:FF, frames below the frame rate"},
        {"LtcOut", "file:x.wav", "LTC out: pulse[:SINK], alsa:DEVICE or off"},
    };
    Choose("LtcFps", "25");
    for (const auto& b : bad) {
      const std::string before = Text(b.field);
      Type(b.field, b.typed);
      Press("OKBtn");
      EXPECT_TRUE(Dlg().isVisible()) << b.field;
      EXPECT_EQ(Text("LtcProblem"), b.told) << b.field;
      Type(b.field, before);
    }
    Choose("LtcInput", "LTC");
    Type("LtcDevice", "file:" + wav);
    Type("LtcOffset", "00:00:00:00");
    Choose("LtcOutFps", "30");
    Press("OKBtn");
    EXPECT_FALSE(Dlg().isVisible());
  });
  // OK applies at once and leaves lumora.ini alone.
  EXPECT_TRUE(program->Timecode().Following());
  EXPECT_EQ(program->Timecode().Settings().LtcDevice, "file:" + wav);
  EXPECT_EQ(PlainIni::Load(Path("lumora.ini"))->Value("Timecode", "Input"), "controller");

  WithDialog([&] {
    EXPECT_EQ(Text("LtcInput"), "LTC");
    EXPECT_EQ(Text("LtcLatency"), "Latency correction: 0.0 ms") << "a file has no latency";
    Type("LtcOffset", "01:00:00:00");
    Choose("LtcFps", "auto");
    Type("LtcOut", "alsa:hw:2,0");
    Press("BtnOptSave");
    EXPECT_FALSE(Dlg().isVisible());
  });
  // The output names no sound card of this machine: what its driver said
  // is told, in a box once the dialog is closed.
  ASSERT_TRUE(RunUntil([&] { return !boxes_.Shown().empty(); }, 3000));
  EXPECT_EQ(boxes_.Shown()[0].text.rfind("LTC output alsa:hw:2,0: ", 0), 0u) << boxes_.Shown()[0].text;
  const auto ini = PlainIni::Load(Path("lumora.ini"));
  ASSERT_TRUE(ini);
  std::vector<TimecodeSettingProblem> problems;
  const TimecodeSettings back = ReadTimecodeSettings(*ini, problems);
  EXPECT_TRUE(problems.empty()) << problems[0].Key << "=" << problems[0].Value;
  EXPECT_EQ(back.Input, TimecodeSource::Ltc);
  EXPECT_EQ(back.LtcDevice, "file:" + wav);
  EXPECT_EQ(back.LtcOffset, (LtcLabel{1, 0, 0, 0}));
  EXPECT_TRUE(back.LtcFps.Auto);
  EXPECT_EQ(back.LtcOut, "alsa:hw:2,0");
  EXPECT_EQ(back.LtcOutFps, LtcRate::Fps30);
  EXPECT_EQ(ini->Value("Ports", "COM1"), line.path) << "the rest of lumora.ini stays";
}

TEST_F(LtcOptions, TheGroupSpeaksTheUsersLanguage) {
  const struct {
    const char* locale;
    const char* title;
    const char* input;
    const char* latency;
  } cases[] = {
      {"de_DE.UTF-8", "Timecode (lumora.ini)", "Steuergerät", "Latenzkorrektur: kein LTC-Eingang aktiv"},
      {"nl_NL.UTF-8", "Tijdcode (lumora.ini)", "Besturing", "Latentiecorrectie: geen LTC-ingang actief"},
  };
  for (const auto& c : cases) {
    qputenv("LC_ALL", c.locale);
    ASSERT_NO_FATAL_FAILURE(StartWith("Input=controller\n"));
    WithDialog([&] {
      EXPECT_EQ(Dlg().findChild<QGroupBox*>(QStringLiteral("TimecodeBox"))->title().toStdString(), c.title);
      EXPECT_EQ(Text("LtcInput"), c.input);
      EXPECT_EQ(Text("LtcLatency"), c.latency);
    });
    program->Shell().Form().close();
    program.reset();
  }
}

}  // namespace
}  // namespace lumora::test
