// Where the other subsystems plug into playback. Every hook may be left
// empty: an empty hook is a subsystem that is not part of this build, and
// playback then behaves as if that subsystem had nothing to say (no wave
// playing, no cadenz AV link, no column hint).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "show/show_time.h"

namespace lumora {

struct PlaybackHooks {
  // WAVE source, Play start: play the wave and feed the software controller
  // from this cue on (StartSoftwarePlay).
  std::function<void(std::uint16_t send_index)> StartSoftwarePlay;
  // WAVE source, Edit: stop and close the wave output (StopWavePlay).
  std::function<void()> StopWavePlay;
  // The wave's read position in milliseconds while it plays; nullopt when
  // no wave is playing. The display timer sets the clock from it in WAVE.
  std::function<std::optional<std::int64_t>()> WavePositionMs;

  // True while the DDE link with cadenz AV is up.
  std::function<bool()> CadenzLinkUp;
  // Pokes an item ("Play" or "Stop") with empty data to cadenz AV; called
  // only when the user pressed the button itself and the link is up.
  std::function<void(const std::string& item)> PokeCadenz;
  // The clock moved in Edit mode by a row selection: tell cadenz AV.
  std::function<void(ShowTime t)> SendClockToCadenz;

  // The grid's current row; Sync replays the show up to it in Edit mode.
  std::function<std::uint16_t()> GridRow;

  // Runs step once the call in progress has returned to the event loop,
  // so that a box never opens inside the display tick or a scripted call.
  // Empty: the step runs at once.
  std::function<void(std::function<void()> step)> Later;

  // The hint for the grid's current cell, shown in the message bar when no
  // message is held (the column hint of the editor).
  std::function<std::string()> ColumnHint;
};

}  // namespace lumora
