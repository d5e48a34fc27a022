#include "controller/projector_model.h"

#include <algorithm>

namespace lumora {

namespace {

std::int16_t FadeLevel(std::uint8_t level) { return static_cast<std::int16_t>(level * 99); }

}  // namespace

void ClearModel(ProjectorModel& model) {
  model.LampMask = model.SnapMask = model.PulseMask = 0;
  model.RelayMask = model.EstbMask = model.ChangingMask = 0;
  model.LampTarget.fill(0);
  model.FadeRate.fill(0);
}

void ApplyCue(ProjectorModel& m, const CueRecord& cue, ShowClock& clock) {
  const std::uint16_t t = cue.Target;
  const auto not_t = static_cast<std::uint16_t>(~t);
  const std::uint16_t rate = RateTenths(cue.Param);
  auto each = [&](auto&& change) {
    for (int p = 0; p < ProjectorCount; ++p) {
      if (InMask(t, p)) change(static_cast<std::size_t>(p));
    }
  };

  // The model counts a lamp as lit by where it is heading (LampTarget), so
  // a DISS moves on the slides of the lamps it takes to dark.
  std::uint16_t heading = 0;
  for (int p = 0; p < ProjectorCount; ++p) {
    if (m.LampTarget[static_cast<std::size_t>(p)] != 0) heading |= static_cast<std::uint16_t>(1u << p);
  }
  const std::uint16_t lit_before = m.LampMask;
  ApplyCueEffect(m, cue, CuePath::Model, heading);

  // What the display adds to the state: where each lamp is heading, how
  // fast, and which projectors still show their old slide.
  switch (cue.type()) {
    case CueType::Altn:
      m.ChangingMask &= not_t;
      each([&](std::size_t p) {
        m.FadeRate[p] = rate;
        m.LampTarget[p] = m.LampTarget[p] != 0 ? 0 : FullLevel;
      });
      break;
    case CueType::Diss:
      // The lit projectors keep showing their old slide until they are dark.
      m.ChangingMask = static_cast<std::uint16_t>((m.ChangingMask & not_t) | (lit_before & t));
      each([&](std::size_t p) {
        m.FadeRate[p] = rate;
        m.LampTarget[p] = m.LampTarget[p] != 0 ? 0 : FullLevel;
      });
      break;
    case CueType::Fade:
      if (cue.Level == 0) {
        // Stop and resume toggle.
        each([&](std::size_t p) {
          if (m.FadeRate[p] == FrozenRate) {
            m.FadeRate[p] = m.SavedRate[p];
          } else {
            m.SavedRate[p] = m.FadeRate[p];
            m.FadeRate[p] = FrozenRate;
          }
        });
      } else {
        m.ChangingMask &= not_t;
        each([&](std::size_t p) {
          m.FadeRate[p] = rate;
          m.LampTarget[p] = FadeLevel(cue.Level);
        });
      }
      break;
    case CueType::Home:
      each([&](std::size_t p) {
        m.FadeRate[p] = 0;
        m.LampTarget[p] = 0;
      });
      // With the internal clock a HOME starts the show over.
      if (clock.CurrentClockSource() == ClockSourceTcInt) clock.SetClock(0);
      break;
    default: break;
  }
}

void ApplyCueAt(ProjectorModel& model, std::span<const CueRecord> records, std::uint16_t cue_count, std::uint16_t n,
                ShowClock& clock) {
  if (n > cue_count || n >= records.size()) return;
  ApplyCue(model, records[n], clock);
}

void ReplayTo(ProjectorModel& model, std::span<const CueRecord> records, std::uint16_t cue_count, std::uint16_t n) {
  ProjectorState replayed;
  std::uint16_t faded = 0;  // brightness last set by a fade
  std::size_t end = std::min<std::size_t>({n, cue_count, records.size()});
  for (std::size_t i = 0; i < end; ++i) {
    const CueRecord& cue = records[i];
    const std::uint16_t t = cue.Target;
    ApplyCueEffect(replayed, cue, CuePath::ModelReplay);
    switch (cue.type()) {
      case CueType::Altn:
      case CueType::Diss:
      case CueType::Home: faded &= static_cast<std::uint16_t>(~t); break;
      case CueType::Fade:
        if (cue.Level != 0) {
          faded |= t;
          for (int p = 0; p < ProjectorCount; ++p) {
            if (InMask(t, p)) model.LampTarget[static_cast<std::size_t>(p)] = FadeLevel(cue.Level);
          }
        }
        break;
      default: break;
    }
  }
  for (int p = 0; p < ProjectorCount; ++p) {
    const auto i = static_cast<std::size_t>(p);
    model.FadeRate[i] = 0;
    if (!InMask(faded, p)) model.LampTarget[i] = InMask(replayed.LampMask, p) ? FullLevel : 0;
  }
  static_cast<ProjectorState&>(model) = replayed;
  model.ChangingMask = 0;
}

}  // namespace lumora
