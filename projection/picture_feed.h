// What the projection window of lmr32 shows at each frame, from what the
// program is doing: in Edit mode the picture just before the grid cursor's
// row, in Play the show at the show clock, and while the preview moves
// the projectors the live model, its lamps gliding as the audience would
// see them. Qt-free; the program asks at the window's frame rate.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "controller/projector_model.h"
#include "projection/picture_state.h"
#include "show/cue_record.h"

namespace lumora {

// The show clock at the frame rate. Some clock sources refresh the clock
// only at the display's 200 ms ticks (TC ext, WAVE's counter); while the
// show runs on one of them the time since the last new reading is added,
// up to MaxCoastSeconds, so that a dissolve moves at every frame and not
// in 200 ms steps.
class FrameClock {
 public:
  static constexpr double MaxCoastSeconds = 0.25;
  // While coasting, a reading this much behind the time already shown is
  // one that came late, not a jump: the picture waits for the clock rather
  // than going back.
  static constexpr double HoldBackSeconds = 0.25;

  // sample: the clock's reading in seconds; now: a steady time in seconds;
  // coasting: the show runs on a source refreshed only now and then.
  double At(double sample, double now, bool coasting);

 private:
  double lastSample_ = std::numeric_limits<double>::quiet_NaN();
  double readAt_ = 0;
  std::optional<double> shown_;
};

// The picture of a model that cues move as they come (the preview's): the
// lamps glide from where they were shown toward the model's targets at its
// fade rates, a slide waiting for its lamp to go dark (ChangingMask)
// stays in the gate until it is dark.
class LivePicture {
 public:
  // Starts from the picture on the screen, at the steady time now.
  void Start(const PictureState& shown, double now);
  bool Started() const { return started_; }
  void Stop() { started_ = false; }
  PictureState Follow(const ProjectorModel& model, double now);

 private:
  bool started_ = false;
  double now_ = 0;
  std::array<double, ProjectorCount> shown_{};
  std::array<std::uint8_t, ProjectorCount> inGate_{};
};

// The show's cues as the window draws them, with the two pictures of the
// show: before a row, and at a show time.
class PictureFeed {
 public:
  // The cues as they stand now (table order, without the entry row). True
  // when they changed in anything a picture shows; the timeline then
  // starts over.
  bool TakeCues(std::span<const CueRecord> cues);
  const std::vector<CueRecord>& Cues() const { return cues_; }

  PictureState BeforeRow(std::size_t row);
  PictureState AtTime(double seconds);

 private:
  std::vector<CueRecord> cues_;
  std::unique_ptr<ShowTimeline> timeline_;
  std::optional<std::size_t> row_;
  PictureState rowPicture_{};
};

}  // namespace lumora
