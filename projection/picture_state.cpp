#include "projection/picture_state.h"

#include <algorithm>
#include <cmath>

#include "controller/show_clock.h"

namespace lumora {

namespace {

// The picture follows the show time it is given; a HOME cue must not try to
// move a clock, so the model sees a clock that is not "TC int".
struct FollowedClock : ShowClock {
  std::int32_t ReadCounter() override { return 0; }
  void SetClock(std::int32_t) override {}
  std::uint8_t CurrentClockSource() override { return 0; }
};

}  // namespace

bool BlinkPhaseAt(double seconds) {
  if (seconds < 0) return false;
  // HalfTick flips at every tick and BlinkPhase at the ticks where HalfTick
  // turns true, the odd ones: after tick k it has flipped (k + 1) / 2 times.
  const auto tick = static_cast<long long>(std::floor(seconds * 5 + 1e-9));
  return ((tick + 1) / 2) % 2 == 1;
}

double LevelSpeed(std::uint16_t rate) {
  if (rate == 0 || rate == FrozenRate) return 0.0;
  return FullLevel * 10.0 / rate;
}

ShowTimeline::ShowTimeline(std::span<const CueRecord> cues) : cues_(cues) { Restart(); }

void ShowTimeline::Restart() {
  model_ = ProjectorModel{};
  shown_.fill(0.0);
  inGate_.fill(0);
  next_ = 0;
  now_ = -1e300;
}

void MoveShownLevels(const ProjectorModel& model, std::array<double, ProjectorCount>& shown_levels, double dt) {
  if (dt <= 0) return;
  for (int p = 0; p < ProjectorCount; ++p) {
    const auto i = static_cast<std::size_t>(p);
    const double target = model.LampTarget[i];
    double& shown = shown_levels[i];
    if (shown == target) continue;
    const std::uint16_t rate = model.FadeRate[i];
    if (rate == 0) {
      shown = target;
      continue;
    }
    const double step = LevelSpeed(rate) * dt;
    shown = shown < target ? std::min(target, shown + step) : std::max(target, shown - step);
  }
}

void ShowTimeline::SettleSlideChanges() {
  for (int p = 0; p < ProjectorCount; ++p) {
    const auto i = static_cast<std::size_t>(p);
    // A slide change waiting for its lamp ends once the lamp is dark.
    if (shown_[i] <= 0.0) model_.ChangingMask = static_cast<std::uint16_t>(model_.ChangingMask & ~(1u << p));
    if (!InMask(model_.ChangingMask, p)) inGate_[i] = model_.SlideNumber[i];
  }
}

PictureState ShowTimeline::At(double seconds) {
  if (seconds < now_) Restart();
  FollowedClock clock;
  while (next_ < cues_.size() && CueSeconds(cues_[next_].Time) < seconds) {
    // Cues act in table order; one listed out of time order acts at once.
    const double moment = std::max(now_, CueSeconds(cues_[next_].Time));
    if (now_ > -1e300) MoveShownLevels(model_, shown_, moment - now_);
    now_ = moment;
    SettleSlideChanges();
    ApplyCue(model_, cues_[next_], clock);
    // A lamp told to jump is at its target in the same instant.
    for (int p = 0; p < ProjectorCount; ++p) {
      const auto i = static_cast<std::size_t>(p);
      if (model_.FadeRate[i] == 0) shown_[i] = model_.LampTarget[i];
    }
    SettleSlideChanges();
    ++next_;
  }
  if (now_ > -1e300) MoveShownLevels(model_, shown_, seconds - now_);
  now_ = seconds;
  SettleSlideChanges();

  const bool blink = BlinkPhaseAt(seconds);
  PictureState picture;
  for (int p = 0; p < ProjectorCount; ++p) {
    const auto i = static_cast<std::size_t>(p);
    ProjectorPicture& pic = picture[i];
    pic.Slide = inGate_[i];
    pic.Level = shown_[i];
    pic.Shining = !InMask(model_.EstbMask, p) && !(InMask(model_.PulseMask, p) && !blink);
    pic.NextSlide = model_.SlideNumber[i] != inGate_[i] ? model_.SlideNumber[i]
                                                        : static_cast<std::uint8_t>((inGate_[i] + 1) % SlideRing);
  }
  return picture;
}

PictureState PictureBeforeRow(std::span<const CueRecord> cues, std::size_t row) {
  ProjectorModel model;
  const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(cues.size(), 0xffff));
  ReplayTo(model, cues, count, static_cast<std::uint16_t>(std::min<std::size_t>(row, count)));
  PictureState picture;
  for (int p = 0; p < ProjectorCount; ++p) {
    const auto i = static_cast<std::size_t>(p);
    picture[i].Slide = model.SlideNumber[i];
    picture[i].Level = model.LampTarget[i];
    picture[i].Shining = !InMask(model.EstbMask, p);
    picture[i].NextSlide = static_cast<std::uint8_t>((model.SlideNumber[i] + 1) % SlideRing);
  }
  return picture;
}

}  // namespace lumora
