// lmrtool play following LTC: the options, the receiver on its input, and
// the frames handed to the engine's time-code entry point before each tick.
// State changes (locked, lost, jump) and a frame rate setting that the
// signal contradicts are reported on stderr. And LTC out of the show clock
// while it runs, when [Timecode] LtcOut names a device.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ui_language.h"
#include "playback/playback_engine.h"
#include "playback/clock_counter.h"
#include "playback/counter_phase.h"
#include "timecode/ltc_clock_feed.h"
#include "timecode/ltc_out.h"
#include "timecode/ltc_receiver.h"
#include "timecode/timecode_settings.h"

namespace lumora::tool {

struct PlayLtcOptions {
  bool Wanted = false;  // --clock ltc, or [Timecode] Input=ltc with --clock ext
  std::optional<std::string> Device, Offset, Fps;
};

// Takes --ltc-device, --ltc-offset and --ltc-fps with their values. 1 when
// args[i] was one of them (i then on its value), 0 when not, -1 when its
// value is missing.
int TakePlayLtcOption(const std::vector<std::string>& args, std::size_t& i, PlayLtcOptions& options);

class PlayLtc {
 public:
  // The settings of lumora.ini's [Timecode], overridden by the options;
  // false with a message (in the language) when one of them is bad.
  bool Configure(const PlayLtcOptions& options, const TimecodeSettings& settings, UiLanguage language,
                 std::string& message);
  // Opens the input and starts following it.
  bool Start(UiLanguage language, std::string& message);
  // LTC out of the counter, when settings name an output; false with a
  // message when it cannot start.
  bool StartOut(const TimecodeSettings& settings, ClockCounter& counter, UiLanguage language, std::string& message);
  // Before each display tick.
  void Tick(PlaybackEngine& engine);
  void Stop();

 private:
  LtcFollowerSettings follower_;
  std::string device_;
  UiLanguage language_ = UiLanguage::English;
  std::unique_ptr<LtcReceiver> receiver_;
  std::unique_ptr<LtcClockFeed> feed_;
  std::optional<LtcState> shown_;
  ClockCounter* counter_ = nullptr;
  CounterPhase phase_;
  bool phaseMeasured_ = false;
  std::unique_ptr<CounterClockReader> outClock_;
  std::unique_ptr<LtcOut> out_;
  bool mismatchShown_ = false;
};

}  // namespace lumora::tool
