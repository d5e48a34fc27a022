// WAVE play as the show sees it: the wave player with the data-track
// handler behind it, started at a cue's time and stopped by Edit. The
// program plays into the output lumora.ini names; lmrtool render uses the
// same object with a file output.
#pragma once

#include <functional>
#include <memory>

#include "controller/software_stream.h"
#include "platform/wave_output.h"
#include "playback/data_track.h"
#include "playback/wave_player.h"

namespace lumora {

class WavePlayback final : public WaveOutputControl {
 public:
  using OutputFactory = std::function<std::unique_ptr<WaveOutput>(WaveOutputFailure&)>;

  WavePlayback(WavePlayer& player, SoftwareStream& stream, SoftwareController& controller, DataTrackFrames& frames,
               const CueTable& table, OutputFactory makeOutput);

  bool WavePlaying() override { return playing_; }
  // Positions the wave at cue index's Time x 50 ms and starts it. When that
  // fails, the output is closed, WavePlaying stays false and LastFailure
  // says why (the caller shows it; play goes on without sound).
  void StartWaveOutput(std::uint16_t index) override;
  // Stops and closes the output; frames still queued in the software
  // controller stay there for the next start.
  void StopWavePlay();

  const WaveOutputFailure& LastFailure() const { return failure_; }
  WavePlayer& Player() { return player_; }
  WaveCueStream& Cues() { return cues_; }

 private:
  WavePlayer& player_;
  WaveCueStream cues_;
  OutputFactory makeOutput_;
  bool playing_ = false;
  WaveOutputFailure failure_;
};

}  // namespace lumora
