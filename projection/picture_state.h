// What the audience sees at a moment of the show: for each projector the
// slide on its screen and how bright its lamp shines. It is the display's
// state under the clock, taken continuously instead of in 200 ms ticks:
// every cue strictly before the moment applied at its own time through the
// projector model, the lamps moving toward their targets ever since.
// The projection window, `lmrtool frame` and `lmrtool video` all ask here.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "controller/projector_model.h"
#include "show/cue_record.h"

namespace lumora {

struct ProjectorPicture {
  std::uint8_t Slide = 0;  // the slide in the gate (0 = an empty slot: no light)
  double Level = 0;        // shown lamp level, 0 dark .. 990 full
  bool Shining = true;     // false in standby and in the dark half of a blink
  std::uint8_t NextSlide = 0;  // the slide the tray brings next, worth preparing

  // The share of the lamp's full light reaching the screen, 0..1.
  double Light() const { return Shining && Slide != 0 ? Level / FullLevel : 0.0; }
};

using PictureState = std::array<ProjectorPicture, ProjectorCount>;

// The display's blink phase at a show time, as if its 200 ms ticks had
// started at show time 0: dark for the first tick, then 400 ms lit and
// 400 ms dark in turn.
bool BlinkPhaseAt(double seconds);

// Speed of the shown level in units per second for a FadeRate (tenths of a
// second for a full swing of 990); 0 for a frozen fade. Not for rate 0,
// which jumps.
double LevelSpeed(std::uint16_t rate);

// The lamps' shown levels moved dt seconds toward the model's targets at
// its fade rates (a rate of 0 jumps, a frozen fade stands).
void MoveShownLevels(const ProjectorModel& model, std::array<double, ProjectorCount>& shown, double dt);

// The show followed through time. Moving forward continues from the last
// moment asked for; a moment before it replays from the start, so any
// order of questions gives the same answers.
class ShowTimeline {
 public:
  // cues: the show's cues in table order (without the entry row).
  explicit ShowTimeline(std::span<const CueRecord> cues);

  PictureState At(double seconds);

  // The model as it stands after the last At.
  const ProjectorModel& Model() const { return model_; }
  const std::array<double, ProjectorCount>& ShownLevels() const { return shown_; }

 private:
  void Restart();
  void SettleSlideChanges();

  std::span<const CueRecord> cues_;
  ProjectorModel model_;
  std::array<double, ProjectorCount> shown_{};
  std::array<std::uint8_t, ProjectorCount> inGate_{};
  std::size_t next_ = 0;  // the first cue not yet applied
  double now_ = 0;        // the moment the state stands at
};

// The picture just before cue `row`, as stepping through the show in the
// grid shows it: the model replayed to that row, every lamp at rest at its
// target (a pulsing lamp shown lit).
PictureState PictureBeforeRow(std::span<const CueRecord> cues, std::size_t row);

// The moment (in seconds) of a cue time in show steps.
inline double CueSeconds(std::int32_t time) { return time / 20.0; }

}  // namespace lumora
