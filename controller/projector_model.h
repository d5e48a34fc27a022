// What the audience sees "now": the display model of the sixteen
// projectors. Unlike the controller mirrors, which run up to 3 s ahead, it
// moves as the display position passes each cue and is replayed from the
// start of the show after a jump.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "controller/cue_effect.h"
#include "controller/show_clock.h"
#include "show/cue_record.h"

namespace lumora {

// Lamp brightness for full light (LampTarget).
inline constexpr std::int16_t FullLevel = 990;
// FadeRate of a stopped fade.
inline constexpr std::uint16_t FrozenRate = 20000;

// The masks and slide positions (ProjectorState), and what the display
// needs to animate them.
struct ProjectorModel : ProjectorState {
  // Projectors fading out before their slide change; the display keeps the
  // old slide number until the shown level reaches 0 and then clears the bit.
  std::uint16_t ChangingMask = 0;
  std::array<std::int16_t, ProjectorCount> LampTarget{};  // 0 dark .. 990 full
  // Time of a full swing in tenths of a second; 0 jumps, 20000 is frozen.
  std::array<std::uint16_t, ProjectorCount> FadeRate{};
  std::array<std::uint16_t, ProjectorCount> SavedRate{};  // put aside while frozen

  bool operator==(const ProjectorModel&) const = default;
};

// All six masks, the lamp targets and the fade rates to 0; slide numbers and
// saved rates stay.
void ClearModel(ProjectorModel& model);

// The live update for one cue. A HOME cue sets the clock to 0 when the clock
// source is "TC int".
void ApplyCue(ProjectorModel& model, const CueRecord& cue, ShowClock& clock);

// ApplyCue of record n for n up to cue_count (the entry row included).
void ApplyCueAt(ProjectorModel& model, std::span<const CueRecord> records, std::uint16_t cue_count, std::uint16_t n,
                ShowClock& clock);

// The state just before cue n, computed from nothing (n is limited to
// cue_count).
void ReplayTo(ProjectorModel& model, std::span<const CueRecord> records, std::uint16_t cue_count, std::uint16_t n);

}  // namespace lumora
