/*
 * Turns transport losses and refused writes into one LineLost per loss, then looks for the device
 * until Reconnect or Decline settles it. Poll drives the states and supplies the clock that Lose
 * and Reconnect reuse. The count of refused writes last seen is shared by all paths, so an old
 * refusal is not told as a new loss.
 */
#include "controller/line_watch.h"

namespace lumora {

LineWatch::LineWatch(ControllerLink& link, ReopenableLine& line, LineEvents& events)
    : link_(link), line_(line), events_(events), refusedSeen_(link.RefusedWrites) {}

void LineWatch::Lose(const LinkLoss& loss) {
  loss_ = loss;
  state_ = LineState::Lost;
  line_.Release();
  nextLookMs_ = nowMs_ + LookEveryMs;
  events_.LineLost(loss_);
  // What the listener wrote on its way (a release into the lost line) is
  // part of this loss.
  refusedSeen_ = link_.RefusedWrites;
}

void LineWatch::Poll(std::int64_t now_ms) {
  nowMs_ = now_ms;
  const bool refused = link_.RefusedWrites != refusedSeen_;
  switch (state_) {
    case LineState::Up: {
      std::optional<LinkLoss> loss = link_.Transport != nullptr ? link_.Transport->Loss() : std::nullopt;
      // The transport's own loss goes first because it can carry a reason; a refusal has none.
      if (!loss && refused) loss = LinkLoss{line_.DeviceName(), ""};
      if (loss) Lose(*loss);
      break;
    }
    case LineState::Lost:
      refusedSeen_ = link_.RefusedWrites;
      if (now_ms < nextLookMs_) break;
      nextLookMs_ = now_ms + LookEveryMs;
      if (line_.DevicePresent()) {
        // Set before the event, so the listener may call Reconnect or Decline from inside
        // LineBack.
        state_ = LineState::Back;
        events_.LineBack(line_.DeviceName());
      }
      break;
    case LineState::Back: refusedSeen_ = link_.RefusedWrites; break;
    case LineState::Declined:
      if (refused) Lose(LinkLoss{line_.DeviceName(), loss_.Reason});
      break;
  }
}

bool LineWatch::Reconnect() {
  if (state_ != LineState::Back) return state_ == LineState::Up;
  std::string reason;
  if (!line_.Reopen(reason)) {
    loss_ = LinkLoss{line_.DeviceName(), reason};
    state_ = LineState::Lost;
    nextLookMs_ = nowMs_ + LookEveryMs;
    return false;
  }
  state_ = LineState::Up;
  // Refusals from before the reopening must not count against the new line.
  refusedSeen_ = link_.RefusedWrites;
  return true;
}

void LineWatch::Decline() {
  if (state_ != LineState::Back) return;
  state_ = LineState::Declined;
  refusedSeen_ = link_.RefusedWrites;
}

}  // namespace lumora
