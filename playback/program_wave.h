// WAVE play as lmr32 runs it: the wave player with its output from
// lumora.ini ([Wave] Output), the software controller of libemuctl and the
// data track, the wave file's button, menu entry and name bar. The playback
// engine reaches it through three calls (the WAVE share of its peers);
// everything runs on the main thread, the output's threads only ask for a
// refill.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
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

class ProgramWave final : public QObject {
  Q_OBJECT
 public:
  // The window's button and menu entry, the settings folder (lumora.ini's
  // [Wave] Output), the projector model the start sequence comes from, and
  // the engine that holds this object's messages as long as the jump
  // message (nullptr: they go to the message bar, until the next tick).
  ProgramWave(ShellProgram& program, ShellState& state, const QString& settingsFolder, const ProjectorModel& model,
              PlaybackEngine* heldBy);
  ~ProgramWave() override;

  // At shutdown: the wave stops and its output and file are closed.
  void CloseWaveOutput();
  // A wave file named at start (lmr32 --wave): checked and taken as if
  // chosen in the dialog; false when refused (the reason was shown).
  bool UseWaveFile(const std::string& path);

  // What the engine asks of WAVE play.
  void StartSoftwarePlay(std::uint16_t sendIndex);
  void StopWavePlay();
  std::optional<std::int64_t> WavePositionMs();
  // Where the sound is heard, for what follows the show as it sounds (LTC
  // out): the read position leads it by the buffers queued.
  std::optional<WavePlayer::HeardPosition> HeardPosition();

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
  ShellProgram& program_;
  ShellState& state_;
  const ProjectorModel& model_;
  PlaybackEngine* heldBy_;
  std::string outputSetting_;
};

}  // namespace lumora
