// WAVE play as lmr32 runs it: the wave player with its output from
// lumora.ini ([Wave] Output), the software controller of libemuctl and the
// data track, the wave file's button, menu entry and name bar. The playback
// engine reaches it through three calls (its WAVE hooks); everything runs on
// the main thread, the output's threads only ask for a refill.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controller/emuctl_controller.h"
#include "controller/projector_model.h"
#include "playback/emuctl_frames.h"
#include "playback/wave_playback.h"

namespace lumora {

class PlaybackEngine;
class ShellProgram;
struct ShellState;
struct SubsystemHooks;

class ProgramWave final : public QObject {
  Q_OBJECT
 public:
  ProgramWave();
  ~ProgramWave() override;

  // The wave output is closed at shutdown.
  void Install(SubsystemHooks& hooks);
  // After start-up: the window's controls, the settings, the projector model
  // the start sequence comes from, and how to show a message that outlasts
  // the display timer's column hint.
  void Attach(ShellProgram& program, ShellState& state, const QString& settingsFolder, const ProjectorModel& model,
              std::function<void(const std::string&)> showHeld);

  // The engine's WAVE steps (Play, Edit, the display timer's clock) go to
  // this object; its messages are held as long as the jump message.
  void ConnectEngine(PlaybackEngine& engine);
  // A wave file named at start (lmr32 --wave): checked and taken as if
  // chosen in the dialog; false when refused (the reason was shown).
  bool UseWaveFile(const std::string& path);

  // The engine's WAVE hooks.
  void StartSoftwarePlay(std::uint16_t sendIndex);
  void StopWavePlay();
  std::optional<std::int64_t> WavePositionMs();

  void BtnWaveSelectClick();

  WavePlayer& Player() { return player_; }
  WavePlayback& Playback() { return *playback_; }
  SoftwareStream& Stream() { return stream_; }

 private:
  void ShowHeld(const std::string& text);

  WavePlayer player_;
  SoftwareStream stream_;
  EmuctlController controller_;
  EmuctlFrames frames_;
  std::unique_ptr<WavePlayback> playback_;
  ShellProgram* program_ = nullptr;
  ShellState* state_ = nullptr;
  const ProjectorModel* model_ = nullptr;
  std::string outputSetting_;
  std::function<void(const std::string&)> showHeld_;
};

}  // namespace lumora
