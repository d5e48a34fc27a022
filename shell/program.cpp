#include "shell/program.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <algorithm>

#include "controller/counting_transport.h"
#include "controller/preview_dialog.h"
#include "editor/cue_grid.h"
#include "editor/grid_editing.h"
#include "lmrtime/lmrtime.h"
#include "platform/locale_language.h"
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
  playback_.DisplayTick();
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

void Program::ReleaseControllerIfActive() {
  if (!run_.lookOnly) transport_.ReleaseControllerIfActive();
}

void Program::CloseTransport() {
  if (!run_.lookOnly) transport_.Close();
}

void Program::CloseWaveOutput() { wave_.CloseWaveOutput(); }

void Program::KillTimerLibrary() { KILLLMRTIME(); }

// ---- what playback asks of WAVE play, cadenz AV and the grid ----

void Program::StartSoftwarePlay(std::uint16_t send_index) { wave_.StartSoftwarePlay(send_index); }

void Program::StopWavePlay() { wave_.StopWavePlay(); }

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
