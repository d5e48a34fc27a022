// LTC into the show clock: at each display tick every frame the receiver
// read since the last one is a full time-code message, and one more says
// where the signal stands at the tick (the last frame's show time plus
// the time since its last bit came in). Frames running backwards tell the
// clock so.
// While the signal is lost nothing is sent: the clock stands, and autoplay
// ends Play as for a stopped tape.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "playback/timecode_input.h"
#include "timecode/ltc_receiver.h"

namespace lumora {

class LtcClockFeed {
 public:
  explicit LtcClockFeed(TimecodeInput& input) : input_(input) {}
  // readings: what came since the last tick; state: the follower's now;
  // nowUs: the tick's moment on CLOCK_MONOTONIC.
  void Tick(const std::vector<LtcReading>& readings, LtcState state, std::int64_t now_us);
  // The show time (ms) last sent, if any.
  std::optional<double> LastSentMs() const { return sent_; }

 private:
  TimecodeInput& input_;
  std::optional<LtcReading> last_;
  std::optional<double> sent_;
};

}  // namespace lumora
