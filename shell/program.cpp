#include "shell/program.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <algorithm>

#include "controller/counting_transport.h"
#include "controller/preview_dialog.h"
#include "editor/cue_grid.h"
#include "editor/grid_editing.h"
#include "lmrtime/lmrtime.h"
#include "platform/locale_language.h"
#include "platform/plain_ini.h"
#include "timecode/ltc_texts.h"
#include "playback/playback_window.h"
#include "show/clock_source.h"
#include "shell/transport_selection.h"

namespace lumora {

ProgramSetup Program::ShellSetup(const ProgramRun& run, ControllerLink& link, HardwareIdentity& hardware,
                                 ProgramParts& parts) {
  ProgramSetup setup;
  setup.settingsFolder = run.settingsFolder;
  setup.arguments = run.shows;
  setup.messages = run.messages;
  setup.link = &link;
  setup.hardware = &hardware;
  setup.parts = &parts;
  setup.diagnostic = run.lookOnly;
  return setup;
}

Program::Program(const ProgramRun& run)
    : run_(run),
      // The language is the locale's from the start, so that what is made
      // before start-up speaks it too.
      state_{.Language = UiLanguageFromEnvironment()},
      transport_(link_, hardware_,
                 {settings_.VexioActive, settings_.VexioAddressIndex, settings_.ComPort, run.noController}),
      shell_(state_, settings_, ShellSetup(run, link_, hardware_, *this)),
      playback_(shell_, state_, link_, hardware_, settings_, *this),
      wave_(shell_, state_, run.settingsFolder, playback_.Model(), &playback_.Core().Engine()),
      timecode_(playback_.Core().Engine(), playback_.Replies(), state_.Language),
      controls_(playback_, link_),
      dde_(shell_, state_, settings_, controls_),
      tools_(shell_, state_, settings_, link_, hardware_, controls_),
      projection_(shell_, state_, *this) {}

Program::~Program() = default;

bool Program::Start(int signalFd) {
  shell_.WatchTerminationSignals(signalFd);
  const bool started = shell_.Start();
  playback_.Started(transport_.Drain());
  if (!run_.lookOnly) tools_.Wire();
  // The cursor's steps move the same projectors and clock that playback
  // shows; the display tick shows the column hint.
  PlaybackEngine& engine = *playback_.Engine();
  shell_.UsePlaybackState(playback_.Model(), engine.Clock());
  shell_.Editing().SetHintFromTimer(true);
  if (run_.clockSource >= 0) engine.SelectClockSource(static_cast<std::uint8_t>(run_.clockSource));
  if (!run_.lookOnly) {
    lineNotice_ = std::make_unique<LineNotice>(engine, link_, transport_.Line(), shell_.Messages(), state_.Language);
    if (!run_.ltcDevice.empty()) {
      // Following LTC from the command line: the show starts and stops
      // with the signal.
      settings_.Autoplay = true;
      engine.SelectClockSource(ClockSourceTcExt);
    }
    UseTimecode(TimecodeOfThisRun());
    projection_.Wire();
  }
  if (transport_.Counting()) {
    // A rehearsal: nothing answers, so the controller's memory cannot be
    // read or written; the user is told once why no projector moves.
    shell_.Form().Entries().Memoryfuncs->setEnabled(false);
    engine.HoldMessage(NoControllerText(state_.Language));
  }
  return started;
}

TimecodeSettings Program::TimecodeOfThisRun() {
  std::vector<TimecodeSettingProblem> problems;
  const auto ini = PlainIni::Load(QFile::encodeName(run_.settingsFolder + QStringLiteral("/lumora.ini")).toStdString());
  TimecodeSettings s = ini ? ReadTimecodeSettings(*ini, problems) : TimecodeSettings{};
  for (const TimecodeSettingProblem& p : problems) TellLater(LtcSettingProblemText(state_.Language, p.Key, p.Value));
  if (!run_.ltcDevice.empty()) {
    s.Input = TimecodeSource::Ltc;
    s.LtcDevice = run_.ltcDevice;
  }
  if (!run_.ltcOffset.empty()) {
    if (auto offset = ParseLtcOffset(run_.ltcOffset, s.LtcFps)) {
      s.LtcOffset = *offset;
    } else {
      TellLater(LtcSettingProblemText(state_.Language, "LtcOffset", run_.ltcOffset));
    }
  }
  return s;
}

void Program::UseTimecode(const TimecodeSettings& settings) {
  for (const std::string& failure : timecode_.Use(settings)) TellLater(failure);
}

void Program::TellLater(const std::string& text) {
  // Never from inside a tick or a start-up step: the box waits for the
  // event loop.
  Later([this, text] { shell_.Messages().ShowMessage(MsgKind::Error, MsgButtons::Ok, text); });
}

// ---- the subsystems' steps of start-up, run time and shutdown ----

void Program::InitTimerLibrary() { INITLMRTIME(1); }

void Program::ConfigurationRead(bool fileValid) {
  if (fileValid) SETCLKON(0);
  SETVEXIOADR(VexioAddressTable[settings_.VexioAddressIndex & 7]);
}

bool Program::SelectTransport(MessageBoxService& messages, UiLanguage language) {
  // Printing the grid needs no controller.
  return !run_.lookOnly && transport_.Select(messages, language);
}

void Program::SetupDde() {
  if (!run_.lookOnly) dde_.SetupDde();
}

void Program::StartTenMsTimer() { MAKE10MSTIMER(); }

bool Program::DisplayTick() {
  // The LTC that came since the last tick goes into the clock before the
  // engine reads it; its state is told after the engine has written the
  // bar. LTC out follows the wave as it is heard under WAVE, not its read
  // position, which runs half a second ahead of the sound.
  std::optional<ClockReading> wave;
  PlaybackEngine* engine = playback_.Engine();
  if (engine && engine->Playing() && engine->ClockSource() == ClockSourceWave) {
    if (auto heard = wave_.HeardPosition()) wave = ClockReading{true, heard->Ms, heard->AtUs};
  }
  timecode_.BeforeTick(wave);
  playback_.DisplayTick();
  timecode_.AfterTick();
  return true;
}

bool Program::SendClockToCadenz(ShowTime t) {
  if (run_.lookOnly) return false;
  dde_.SendClockToCadenz(t);
  return true;
}

bool Program::ClockSourceChosen(std::uint8_t source) {
  PlaybackEngine* engine = playback_.Engine();
  if (engine == nullptr) return false;
  engine->SelectClockSource(source);
  return true;
}

bool Program::CadenzSourceOffered() {
  PlaybackWindow* window = playback_.Window();
  return window == nullptr || window->PopupClkSrc()->actions().at(3)->isEnabled();
}

std::optional<TimecodeSettings> Program::TimecodeInUse() {
  if (run_.lookOnly) return std::nullopt;
  return timecode_.Settings();
}

std::optional<std::int64_t> Program::LtcLatencyUs() { return timecode_.LatencyUs(); }

bool Program::TimecodeChosen(const TimecodeSettings& settings, bool save, std::string& reason) {
  UseTimecode(settings);
  if (!save) return true;
  // QSettings writes the same file for the window placement; a value with
  // a comma is quoted, which the plain reader takes back as typed.
  const QString path = run_.settingsFolder + QStringLiteral("/lumora.ini");
  QSettings ini(path, QSettings::IniFormat);
  ini.beginGroup(QStringLiteral("Timecode"));
  for (const auto& [key, value] : TimecodeSettingTexts(settings)) {
    ini.setValue(QString::fromStdString(key), QString::fromStdString(value));
  }
  ini.endGroup();
  ini.sync();
  if (ini.status() == QSettings::NoError) return true;
  reason = path.toStdString();
  return false;
}

void Program::ReleaseControllerIfActive() {
  if (!run_.lookOnly) transport_.ReleaseControllerIfActive();
}

void Program::CloseTransport() {
  if (!run_.lookOnly) transport_.Close();
}

void Program::CloseWaveOutput() { wave_.CloseWaveOutput(); }

void Program::KillTimerLibrary() {
  // LTC out reads the library's counter from the sound thread.
  timecode_.Stop();
  KILLLMRTIME();
}

// ---- what playback asks of WAVE play, cadenz AV and the grid ----

void Program::StartSoftwarePlay(std::uint16_t send_index) { wave_.StartSoftwarePlay(send_index); }

void Program::StopWavePlay() {
  wave_.StopWavePlay();
  timecode_.WaveStopped();
}

std::optional<std::int64_t> Program::WavePositionMs() { return wave_.WavePositionMs(); }

bool Program::CadenzLinkUp() { return !run_.lookOnly && dde_.Connected(); }

void Program::PokeCadenz(const std::string& item) {
  if (!run_.lookOnly) dde_.PokeCadenz(item);
}

std::uint16_t Program::GridRow() { return static_cast<std::uint16_t>(std::max(0, shell_.Form().MGrid()->CurrentRow())); }

std::string Program::ColumnHint() { return shell_.Editing().CurrentHint(); }

void Program::Later(std::function<void()> step) { QTimer::singleShot(0, &shell_.Form(), std::move(step)); }

// ---- what the projection follows ----

bool Program::Playing() { return playback_.Engine() != nullptr && playback_.Engine()->Playing(); }

double Program::ClockSeconds() {
  PlaybackEngine* engine = playback_.Engine();
  if (engine == nullptr) return 0;
  // WAVE's counter moves at the display's ticks only; the sound's own
  // position is read at every frame instead, as the tick converts it.
  if (engine->ClockSource() == ClockSourceWave) {
    if (std::optional<std::int64_t> ms = wave_.WavePositionMs()) return static_cast<double>(*ms / 10 + 2) / 100.0;
  }
  return engine->Clock().ReadCounter() / 100.0;
}

bool Program::ClockCoasts() {
  PlaybackEngine* engine = playback_.Engine();
  if (engine == nullptr) return false;
  const std::uint8_t source = engine->ClockSource();
  return source == ClockSourceTcExt || source == ClockSourceWave;
}

bool Program::PreviewOpen() { return tools_.PreViewDlg() != nullptr && tools_.PreViewDlg()->isVisible(); }

const ProjectorModel& Program::LiveModel() { return playback_.Model(); }

std::size_t Program::CursorRow() { return GridRow(); }

}  // namespace lumora
