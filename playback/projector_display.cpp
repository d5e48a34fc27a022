/*
 * Turns the projector model into what the window draws, one tick at a time. The step reads the
 * model's masks by bit, moves each shown level through AnimateLevel and writes back to the model
 * only to end a slide change.
 */
#include "playback/projector_display.h"

#include <cstdio>

namespace lumora {

void AnimateLevel(std::int16_t& shown, std::int16_t& remainder, std::int16_t target, std::uint16_t rate) {
  if (shown == target) return;
  if (rate == 0) {
    shown = target;
    remainder = 0;
    return;
  }
  // The remainder is kept, so a fade that goes on later resumes where it stood.
  if (rate == FrozenRate) return;
  // In int so that a large remainder cannot overflow the 16-bit field
  // before it is reduced.
  int rest = remainder + 1999;
  // With rate 600 from remainder 0 the steps are 3, 3, 3 and then 4, the remainders 199, 398, 597
  // and 196.
  const int step = rest / rate;
  remainder = static_cast<std::int16_t>(rest % rate);
  if (shown < target) {
    shown = static_cast<std::int16_t>(shown + step > target ? target : shown + step);
  } else {
    shown = static_cast<std::int16_t>(shown - step < target ? target : shown - step);
  }
}

ProjectorFrame StepProjectorDisplay(ProjectorModel& model, ProjectorAnimation& anim, bool blink_phase) {
  ProjectorFrame frame;
  for (int i = 0; i < ProjectorCount; ++i) {
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << i);
    ProjectorView& v = frame[static_cast<std::size_t>(i)];
    if ((model.ChangingMask & bit) == 0) {
      char text[8];
      std::snprintf(text, sizeof text, "%2.2d", model.SlideNumber[static_cast<std::size_t>(i)]);
      v.TrayUpdate = true;
      v.Tray = text;
    }
    v.LabelVisible = !((model.EstbMask & bit) != 0 || ((model.PulseMask & bit) != 0 && !blink_phase));
    v.Letter = static_cast<char>(((model.SnapMask & bit) != 0 ? 'a' : 'A') + i);
    v.RelayOn = (model.RelayMask & bit) != 0;
    std::int16_t& shown = anim.ShownLevel[static_cast<std::size_t>(i)];
    AnimateLevel(shown, anim.LevelRemainder[static_cast<std::size_t>(i)], model.LampTarget[static_cast<std::size_t>(i)],
                 model.FadeRate[static_cast<std::size_t>(i)]);
    // The tray was decided above, so the new slide number appears at the next tick.
    if (shown == 0) model.ChangingMask = static_cast<std::uint16_t>(model.ChangingMask & ~bit);
    v.Gauge = shown / 50;
  }
  return frame;
}

}  // namespace lumora
