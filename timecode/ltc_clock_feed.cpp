#include "timecode/ltc_clock_feed.h"

#include <cmath>

namespace lumora {

void LtcClockFeed::Tick(const std::vector<LtcReading>& readings, LtcState state, std::int64_t now_us) {
  // Each frame is a message of its own, so that a late tick does not make
  // the signal's steady run look like a jump.
  bool backwards = false;
  for (const LtcReading& r : readings) {
    backwards = backwards || r.Frame.Reverse;
    input_.FullTimecode(static_cast<ShowTime>(std::floor(r.Frame.ShowTimeMs / 50.0)));
  }
  if (backwards) input_.TimecodeBackwards();
  if (!readings.empty()) last_ = readings.back();
  if (state == LtcState::Lost || !last_) return;
  // Played backwards the time runs down; it is taken as the frame says.
  const double since_ms = last_->Frame.Reverse ? 0.0 : static_cast<double>(now_us - last_->ArrivedUs) / 1000.0;
  const double ms = last_->Frame.ShowTimeMs + std::max(0.0, since_ms);
  sent_ = ms;
  input_.FullTimecode(static_cast<ShowTime>(std::floor(ms / 50.0)));
  // Running forwards, the signal is known to the millisecond at this
  // moment: the tick places its cues by it.
  if (!last_->Frame.Reverse) input_.TimecodeStandsAt(ms, now_us);
}

}  // namespace lumora
