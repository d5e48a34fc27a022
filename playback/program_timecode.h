// LTC as lmr32 runs it, beside the playback engine.
//
// In: with [Timecode] Input=ltc a receiver follows the LTC input, and at
// every display tick, before the engine's, the frames it read go into the
// engine's time-code entry point, the path the controller's full time-code
// messages take (clock correction, jump rule, autoplay). The controller's
// own time code is then not taken. After the engine's tick the message bar
// is told the signal's state (LtcStatusReport); when the same tick made
// the clock jump, the bar says both.
//
// Out: with LtcOut naming a device, LTC of the show clock plus the offset
// goes out for as long as the program runs; it sounds only while the clock
// runs (TC int and cadenz AV on the counter, WAVE at the wave's position as
// it is heard) and is silent while it stands.
//
// Nothing here waits on a device in the tick: the input and the output run
// on their own threads.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/ui_language.h"
#include "playback/counter_phase.h"
#include "timecode/ltc_clock_feed.h"
#include "timecode/ltc_out.h"
#include "timecode/ltc_receiver.h"
#include "timecode/ltc_status.h"
#include "timecode/timecode_settings.h"

namespace lumora {

class PlaybackEngine;
struct ControllerReplies;

// The show clock as LTC out reads it on the sound device's thread: the
// counter while it runs, placed by its measured phase; under WAVE the
// position of the wave as heard, as last published by the main thread.
class ProgramClockReader final : public ShowClockReader {
 public:
  explicit ProgramClockReader(ClockCounter& counter) : counter_(counter) {}
  ClockReading Read() override;
  // The main thread, at every display tick: measures the counter's phase
  // once it runs, and publishes the wave's position as heard (nullopt: no
  // wave clock now).
  void Tick(const std::optional<ClockReading>& wave);

 private:
  ClockCounter& counter_;
  std::mutex mutex_;
  CounterPhase phase_;
  bool measured_ = false;
  std::optional<ClockReading> wave_;
};

class ProgramTimecode {
 public:
  ProgramTimecode(PlaybackEngine& engine, ControllerReplies& replies, UiLanguage language);
  ~ProgramTimecode();
  ProgramTimecode(const ProgramTimecode&) = delete;
  ProgramTimecode& operator=(const ProgramTimecode&) = delete;

  // Starts (or starts anew) the input and the output the settings name;
  // what could not start, as texts for the user.
  std::vector<std::string> Use(const TimecodeSettings& settings);
  void Stop();
  const TimecodeSettings& Settings() const { return settings_; }

  // The display tick, before the engine's: the frames into the clock, and
  // the show clock for LTC out (wave: under WAVE, the wave's position as
  // heard and the moment it was).
  void BeforeTick(const std::optional<ClockReading>& wave);
  // After the engine's: the message bar.
  void AfterTick();
  // The wave stopped (Edit): LTC out stops with its sound at once, not at
  // the next tick.
  void WaveStopped();

  // The input's capture latency as the sound server reports it (taken off
  // every frame's moment); nullopt while no input runs.
  std::optional<std::int64_t> LatencyUs() const;
  bool Following() const { return receiver_ != nullptr; }

 private:
  PlaybackEngine& engine_;
  ControllerReplies& replies_;
  UiLanguage language_;
  TimecodeSettings settings_;
  std::unique_ptr<LtcReceiver> receiver_;
  std::unique_ptr<LtcClockFeed> feed_;
  LtcStatusReport status_;
  std::vector<LtcState> states_;  // of the frames fed at this tick
  bool jumpTaken_ = false;        // the frames of this tick made the clock jump
  ProgramClockReader clock_;
  std::unique_ptr<LtcOut> out_;
};

}  // namespace lumora
