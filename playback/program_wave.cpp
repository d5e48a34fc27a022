/*
 * Ties the wave player to the window, the settings and the playback engine. The constructor reads
 * the output setting, builds the WavePlayback over the player, stream, controller and frames held
 * here, and connects the button and the menu entry. A chosen file goes through the free functions
 * on a WaveChoice, whose text then lands in the name bar. Starting play hands over to WavePlayback
 * and looks afterwards at whether the wave really runs, as the start itself returns nothing.
 * Failures and remarks about the sink leave through ShowHeld.
 */
#include "playback/program_wave.h"

#include <QToolButton>
#include <QAction>
#include <QLabel>
#include <QFile>
#include <QMetaObject>

#include "platform/plain_ini.h"
#include "playback/playback_engine.h"
#include "playback/wave_choice.h"
#include "playback/wave_texts.h"
#include "shell/app_state.h"
#include "shell/main_form.h"
#include "shell/shell_program.h"

namespace lumora {

// Both lambdas are handed out while player_ is being built, before state_ and heldBy_ are set, so
// neither may be called until the constructor is through.
ProgramWave::ProgramWave(ShellProgram& program, ShellState& state, const QString& settingsFolder,
                         const ProjectorModel& model, PlaybackEngine* heldBy)
    : player_(
          [this](std::function<void()> f) {
            // From the output's thread to the main thread; dropped if this
            // object is gone by then.
            QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
          },
          [this](const WaveOutputFailure& failure) { ShowHeld(WaveOutputFailedText(state_.Language, failure)); }),
      program_(program),
      state_(state),
      model_(model),
      heldBy_(heldBy) {
  // Read as typed: QSettings would split "alsa:hw:1,0" at the comma.
  const auto ini = PlainIni::Load(QFile::encodeName(settingsFolder + QStringLiteral("/lumora.ini")).toStdString());
  // "pulse" stands in twice: when the ini cannot be loaded and when it has no such entry.
  outputSetting_ = ini ? ini->Value("Wave", "Output").value_or("pulse") : "pulse";
  playback_ = std::make_unique<WavePlayback>(
      player_, stream_, controller_, frames_, program.Table(),
      [this](WaveOutputFailure& failure) { return MakeWaveOutput(outputSetting_, failure); });

  TMainForm& form = program.Form();
  QToolButton* button = form.Buttons().BtnWaveSelect;
  button->setEnabled(true);
  connect(button, &QToolButton::clicked, this, [this] { BtnWaveSelectClick(); });
  QAction* entry = form.Entries().WAVEDateiwhlen2;
  entry->setEnabled(true);
  connect(entry, &QAction::triggered, this, [this] { BtnWaveSelectClick(); });
}

// Members go in reverse order, so player_ would outlive playback_, controller_ and stream_;
// stopping it first ends play while they still exist.
ProgramWave::~ProgramWave() { player_.Stop(); }

void ProgramWave::CloseWaveOutput() {
  playback_->StopWavePlay();
  player_.CloseFile();
}

bool ProgramWave::UseWaveFile(const std::string& path) {
  WaveChoice choice{state_.PlayMode,     state_.Language, program_.Dialogs(),
                    program_.Messages(), player_,         state_.WaveFileName};
  auto bar = lumora::ChooseWaveFile(choice, path);
  if (bar) program_.Form().WaveNameBar()->setText(QString::fromStdString(*bar));
  return bar.has_value();
}

void ProgramWave::StartSoftwarePlay(std::uint16_t sendIndex) {
  // The qualifier is needed: the member of the same name hides the free function.
  lumora::StartSoftwarePlay(stream_, controller_, model_, *playback_, sendIndex);
  if (!playback_->WavePlaying()) {
    // Play goes on without sound; the user learns why.
    if (playback_->LastFailure().Error != WaveOutputError::None) {
      ShowHeld(WaveOutputFailedText(state_.Language, playback_->LastFailure()));
    }
    // Without a running wave there is no sink to report on.
    return;
  }
  const SinkReport sink = player_.Sink();
  if (!sink.Exact()) ShowHeld(SinkNotExactText(state_.Language, sink));
}

void ProgramWave::StopWavePlay() { playback_->StopWavePlay(); }

std::optional<std::int64_t> ProgramWave::WavePositionMs() {
  // An empty result tells the caller that no wave runs, which a position of 0 could not.
  if (!playback_->WavePlaying()) return std::nullopt;
  return player_.PositionMs();
}

std::optional<WavePlayer::HeardPosition> ProgramWave::HeardPosition() {
  if (!playback_->WavePlaying()) return std::nullopt;
  return player_.Heard();
}

void ProgramWave::BtnWaveSelectClick() {
  WaveChoice choice{state_.PlayMode,     state_.Language, program_.Dialogs(),
                    program_.Messages(), player_,         state_.WaveFileName};
  if (auto bar = lumora::BtnWaveSelectClick(choice)) {
    program_.Form().WaveNameBar()->setText(QString::fromStdString(*bar));
  }
}

void ProgramWave::ShowHeld(const std::string& text) {
  if (heldBy_) {
    heldBy_->HoldMessage(text);
  } else {
    program_.Form().MessageBar()->setText(QString::fromStdString(text));
  }
}

}  // namespace lumora
