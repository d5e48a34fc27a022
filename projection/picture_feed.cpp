#include "projection/picture_feed.h"

#include <algorithm>
#include <cmath>

namespace lumora {

double FrameClock::At(double sample, double now, bool coasting) {
  if (sample != lastSample_) {
    lastSample_ = sample;
    readAt_ = now;
  }
  double t = sample;
  if (coasting) {
    t += std::clamp(now - readAt_, 0.0, MaxCoastSeconds);
    if (shown_ && t < *shown_ && *shown_ - t < HoldBackSeconds) t = *shown_;
  }
  shown_ = t;
  return t;
}

void LivePicture::Start(const PictureState& shown, double now) {
  for (std::size_t i = 0; i < shown.size(); ++i) {
    shown_[i] = shown[i].Level;
    inGate_[i] = shown[i].Slide;
  }
  now_ = now;
  started_ = true;
}

PictureState LivePicture::Follow(const ProjectorModel& model, double now) {
  MoveShownLevels(model, shown_, now - now_);
  now_ = std::max(now_, now);
  // A cut is there at once, also in a frame that follows its cue at no time.
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    if (model.FadeRate[i] == 0) shown_[i] = model.LampTarget[i];
  }
  const bool blink = BlinkPhaseAt(now);
  PictureState picture;
  for (int p = 0; p < ProjectorCount; ++p) {
    const auto i = static_cast<std::size_t>(p);
    // The old slide stays while its lamp fades out before the change.
    if (!InMask(model.ChangingMask, p) || shown_[i] <= 0.0) inGate_[i] = model.SlideNumber[i];
    ProjectorPicture& pic = picture[i];
    pic.Slide = inGate_[i];
    pic.Level = shown_[i];
    pic.Shining = !InMask(model.EstbMask, p) && !(InMask(model.PulseMask, p) && !blink);
    pic.NextSlide = model.SlideNumber[i] != inGate_[i] ? model.SlideNumber[i]
                                                       : static_cast<std::uint8_t>((inGate_[i] + 1) % SlideRing);
  }
  return picture;
}

namespace {

// The fields of a cue that a picture depends on (not its comment or marks).
bool SameMoves(const CueRecord& a, const CueRecord& b) {
  return a.Type == b.Type && a.Time == b.Time && a.Target == b.Target && a.Param == b.Param && a.Level == b.Level;
}

}  // namespace

bool PictureFeed::TakeCues(std::span<const CueRecord> cues) {
  if (timeline_ && std::equal(cues.begin(), cues.end(), cues_.begin(), cues_.end(), SameMoves)) return false;
  cues_.assign(cues.begin(), cues.end());
  // The timeline holds a view of cues_, which has just been replaced.
  timeline_ = std::make_unique<ShowTimeline>(cues_);
  row_.reset();
  return true;
}

PictureState PictureFeed::BeforeRow(std::size_t row) {
  if (row_ != row) {
    rowPicture_ = PictureBeforeRow(cues_, row);
    row_ = row;
  }
  return rowPicture_;
}

PictureState PictureFeed::AtTime(double seconds) {
  if (!timeline_) timeline_ = std::make_unique<ShowTimeline>(cues_);
  return timeline_->At(seconds);
}

}  // namespace lumora
