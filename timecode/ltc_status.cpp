/*
 * Turns the receiver's state at one tick into at most one message by comparing it with what the
 * tick before stored. A jump wins over the mismatch warning, and that over a change of state or
 * rate.
 */
#include "timecode/ltc_status.h"

#include <algorithm>

#include "timecode/ltc_texts.h"

namespace lumora {

std::optional<std::string> LtcStatusReport::Tick(const LtcTickState& now, bool follows_tc_ext) {
  if (!follows_tc_ext) {
    told_.reset();
    toldRate_.reset();
    mismatchTold_ = false;
    return std::nullopt;
  }
  const bool jumped =
      std::find(now.FrameStates.begin(), now.FrameStates.end(), LtcState::Jump) != now.FrameStates.end();
  // After a jump the signal runs on locked: that is no news.
  const LtcState steady = now.State == LtcState::Lost ? LtcState::Lost : LtcState::Locked;
  const bool changed = told_ != steady || (steady == LtcState::Locked && toldRate_ != now.SignalRate);
  told_ = steady;
  toldRate_ = now.SignalRate;
  if (!now.FpsMismatch) mismatchTold_ = false;
  // What was told is already stored, so a change hidden by a jump is not told later; a hidden
  // mismatch warning is, as mismatchTold_ is still false.
  if (jumped) return LtcStateText(language_, LtcState::Jump, now.SignalRate);
  if (now.FpsMismatch && !mismatchTold_ && now.SignalRate) {
    mismatchTold_ = true;
    return LtcFpsMismatchText(language_, *now.SignalRate, now.Setting.Rate);
  }
  if (changed) return LtcStateText(language_, steady, now.SignalRate);
  return std::nullopt;
}

}  // namespace lumora
