// What playback asks of the subsystems beside it: WAVE play, the link with
// cadenz AV, and the editor's cursor. The engine is given one PlaybackPeers
// when it is made; NoPlaybackPeers answers for a program that has none of
// them (no wave playing, no cadenz AV link, Sync from the first row, no
// column hint), as lmrtool and the benchmarks run it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lumora {

class PlaybackPeers {
 public:
  virtual ~PlaybackPeers() = default;

  // WAVE source, Play start: play the wave and feed the software controller
  // from this cue on (StartSoftwarePlay).
  virtual void StartSoftwarePlay(std::uint16_t send_index) = 0;
  // WAVE source, Edit: stop and close the wave output (StopWavePlay).
  virtual void StopWavePlay() = 0;
  // The wave's read position in milliseconds while it plays; nullopt when
  // no wave is playing. The display timer sets the clock from it in WAVE.
  virtual std::optional<std::int64_t> WavePositionMs() = 0;

  // True while the DDE link with cadenz AV is up.
  virtual bool CadenzLinkUp() = 0;
  // Pokes an item ("Play" or "Stop") with empty data to cadenz AV; called
  // only when the user pressed the button itself and the link is up.
  virtual void PokeCadenz(const std::string& item) = 0;

  // The grid's current row; Sync replays the show up to it in Edit mode.
  virtual std::uint16_t GridRow() = 0;

  // Runs step once the call in progress has returned to the event loop,
  // so that a box never opens inside the display tick or a scripted call.
  virtual void Later(std::function<void()> step) = 0;

  // The hint for the grid's current cell, shown in the message bar when no
  // message is held (the column hint of the editor).
  virtual std::string ColumnHint() = 0;
};

class NoPlaybackPeers : public PlaybackPeers {
 public:
  void StartSoftwarePlay(std::uint16_t) override {}
  void StopWavePlay() override {}
  std::optional<std::int64_t> WavePositionMs() override { return std::nullopt; }
  bool CadenzLinkUp() override { return false; }
  void PokeCadenz(const std::string&) override {}
  std::uint16_t GridRow() override { return 0; }
  // Without an event loop to return to, the step runs at once.
  void Later(std::function<void()> step) override { step(); }
  std::string ColumnHint() override { return {}; }

  // One shared instance for engines made without peers.
  static NoPlaybackPeers& Instance() {
    static NoPlaybackPeers none;
    return none;
  }
};

}  // namespace lumora
