// The projector display under the clock: what each of the sixteen
// projectors shows (slide number, letter, relay colour, lamp gauge) and the
// fade animation that moves the shown lamp level toward the model's target
// once per display tick. Qt-free; the window copies a frame into its labels.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "controller/projector_model.h"

namespace lumora {

// Highest value of a ProjectorGauge (990 div 50).
inline constexpr int GaugeMaximum = 19;

// The animation state the display owns besides the model.
struct ProjectorAnimation {
  std::array<std::int16_t, ProjectorCount> ShownLevel{};      // brightness shown now
  std::array<std::int16_t, ProjectorCount> LevelRemainder{};  // carried between steps
};

// One projector as the window draws it.
struct ProjectorView {
  bool TrayUpdate = false;  // the tray label takes Tray this tick (not while a slide change waits)
  std::string Tray;         // "%2.2d" of the slide number
  bool LabelVisible = true;
  char Letter = 'A';     // lower case while the projector snaps
  bool RelayOn = false;  // window background colour instead of button face
  int Gauge = 0;         // 0..19
};

using ProjectorFrame = std::array<ProjectorView, ProjectorCount>;

// One step of the fade toward the target: rate 0 jumps, 20000 stands,
// any other rate moves by (remainder + 1999) div rate, never past it.
void AnimateLevel(std::int16_t& shown, std::int16_t& remainder, std::int16_t target, std::uint16_t rate);

// The display step of one tick for every projector, A to P: tray numbers
// (kept while a slide change waits for the lamp to go dark), letter
// visibility (standby hides it, a pulsing letter blinks with blink_phase),
// case, relay colour, the animation, and the end of a slide change when the
// shown level reaches 0 (the model's ChangingMask bit is cleared).
ProjectorFrame StepProjectorDisplay(ProjectorModel& model, ProjectorAnimation& anim, bool blink_phase);

}  // namespace lumora
