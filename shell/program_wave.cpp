/*
 * Ties WAVE play to the program. Attach reads the output setting, makes the playback over the
 * player and the cue table, and enables the button and the menu entry that choose a file;
 * ConnectEngine then lets the engine start and stop the sound and ask for its position. Choosing
 * and playing do nothing until Attach has set the pointers they test. Messages pass through
 * ShowHeld: to the function given to Attach, later to the engine, or to the message bar when there
 * is neither.
 */
#include "shell/program_wave.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMetaObject>

#include "platform/plain_ini.h"
#include "playback/playback_engine.h"
#include "playback/wave_choice.h"
#include "playback/wave_texts.h"
#include "shell/app_state.h"
#include "shell/main_form.h"
#include "shell/shell_program.h"
#include "shell/startup.h"

namespace lumora {

ProgramWave::ProgramWave()
    : player_([this](std::function<void()> f) {
        // From the output's thread to the main thread; dropped if this
        // object is gone by then.
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
      }) {}

// The player is stopped while the rest of the object still stands, since its callback posts to
// this object.
ProgramWave::~ProgramWave() { player_.Stop(); }

void ProgramWave::Install(SubsystemHooks& hooks) {
  hooks.CloseWaveOutput = [this] {
    // Play ends before the file is closed under it. Without a playback only the close is left to
    // do.
    if (playback_) playback_->StopWavePlay();
    player_.CloseFile();
  };
}

void ProgramWave::Attach(ShellProgram& program, ShellState& state, const QString& settingsFolder,
                         const ProjectorModel& model, std::function<void(const std::string&)> showHeld) {
  program_ = &program;
  state_ = &state;
  model_ = &model;
  showHeld_ = std::move(showHeld);
  // Read as typed: QSettings would split "alsa:hw:1,0" at the comma.
  const auto ini = PlainIni::Load(QFile::encodeName(settingsFolder + QStringLiteral("/lumora.ini")).toStdString());
  // The same default serves a missing lumora.ini and a file without the key.
  outputSetting_ = ini ? ini->Value("Wave", "Output").value_or("pulse") : "pulse";
  playback_ = std::make_unique<WavePlayback>(
      player_, stream_, controller_, frames_, program.Table(),
      [this](WaveOutputFailure& failure) { return MakeWaveOutput(outputSetting_, failure); });
  player_.SetOnFailed([this](const WaveOutputFailure& failure) {
    if (state_) ShowHeld(WaveOutputFailedText(state_->Language, failure));
  });

  TMainForm& form = program.Form();
  if (auto* button = form.findChild<QAbstractButton*>(QStringLiteral("BtnWaveSelect"))) {
    button->setEnabled(true);
    connect(button, &QAbstractButton::clicked, this, [this] { BtnWaveSelectClick(); });
  }
  if (QAction* entry = form.Entry("WAVEDateiwhlen2")) {
    entry->setEnabled(true);
    connect(entry, &QAction::triggered, this, [this] { BtnWaveSelectClick(); });
  }
}

void ProgramWave::ConnectEngine(PlaybackEngine& engine) {
  PlaybackHooks& hooks = engine.Hooks();
  hooks.StartSoftwarePlay = [this](std::uint16_t n) { StartSoftwarePlay(n); };
  hooks.StopWavePlay = [this] { StopWavePlay(); };
  hooks.WavePositionMs = [this] { return WavePositionMs(); };
  // Replaces the function given to Attach, so this must run after Attach, which would otherwise
  // overwrite it. The engine is captured by reference and its hooks hold this object, so neither
  // may call the other once that one is gone.
  showHeld_ = [&engine](const std::string& text) { engine.HoldMessage(text); };
}

// True when the choice gave a text for the name bar. False means that bar was left as it was,
// which includes a call before Attach.
bool ProgramWave::UseWaveFile(const std::string& path) {
  if (!program_ || !state_) return false;
  WaveChoice choice{state_->PlayMode,     state_->Language, program_->Dialogs(),
                    program_->Messages(), player_,          state_->WaveFileName};
  auto bar = lumora::ChooseWaveFile(choice, path);
  if (bar) program_->Form().WaveNameBar()->setText(QString::fromStdString(*bar));
  return bar.has_value();
}

void ProgramWave::StartSoftwarePlay(std::uint16_t sendIndex) {
  if (!playback_ || !model_) return;
  // Qualified because the member of the same name hides the free function and would call itself.
  lumora::StartSoftwarePlay(stream_, controller_, *model_, *playback_, sendIndex);
  // No sound after the start is not always a failure: with the error None nothing is reported, and
  // Play simply runs silent.
  if (!playback_->WavePlaying()) {
    // Play goes on without sound; the user learns why.
    if (playback_->LastFailure().Error != WaveOutputError::None) {
      ShowHeld(WaveOutputFailedText(state_->Language, playback_->LastFailure()));
    }
    return;
  }
  // Asked only once sound is playing. A sink that is not exact is told to the user, but the sound
  // goes on.
  const SinkReport sink = player_.Sink();
  if (!sink.Exact()) ShowHeld(SinkNotExactText(state_->Language, sink));
}

void ProgramWave::StopWavePlay() {
  if (playback_) playback_->StopWavePlay();
}

std::optional<std::int64_t> ProgramWave::WavePositionMs() {
  // Nothing rather than 0 while no sound plays, because 0 is also a real position, the start of
  // the file.
  if (!playback_ || !playback_->WavePlaying()) return std::nullopt;
  return player_.PositionMs();
}

void ProgramWave::BtnWaveSelectClick() {
  if (!program_ || !state_) return;
  WaveChoice choice{state_->PlayMode,     state_->Language, program_->Dialogs(),
                    program_->Messages(), player_,          state_->WaveFileName};
  if (auto bar = lumora::BtnWaveSelectClick(choice)) {
    program_->Form().WaveNameBar()->setText(QString::fromStdString(*bar));
  }
}

void ProgramWave::ShowHeld(const std::string& text) {
  if (showHeld_) {
    showHeld_(text);
  } else if (program_) {
    program_->Form().MessageBar()->setText(QString::fromStdString(text));
  }
}

}  // namespace lumora
