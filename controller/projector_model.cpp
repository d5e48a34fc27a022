#include "controller/projector_model.h"

#include <algorithm>

namespace lumora {

namespace {

bool InMask(std::uint16_t mask, int projector) { return (mask >> projector) & 1u; }

std::int16_t FadeLevel(std::uint8_t level) { return static_cast<std::int16_t>(level * 99); }

}  // namespace

std::uint16_t RateTenths(std::uint8_t param) {
  return param == 200 ? 2 : static_cast<std::uint16_t>(param * 5);
}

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
  switch (cue.type()) {
    case CueType::Altn:
      m.LampMask ^= t;
      m.EstbMask &= not_t;
      m.ChangingMask &= not_t;
      for (int p = 0; p < ProjectorCount; ++p) {
        if (!InMask(t, p)) continue;
        m.FadeRate[p] = rate;
        m.LampTarget[p] = m.LampTarget[p] != 0 ? 0 : FullLevel;
      }
      break;
    case CueType::Diss:
      // The lit projectors keep showing their old slide until they are dark.
      m.ChangingMask = static_cast<std::uint16_t>((m.ChangingMask & not_t) | (m.LampMask & t));
      m.LampMask ^= t;
      m.EstbMask &= not_t;
      for (int p = 0; p < ProjectorCount; ++p) {
        if (!InMask(t, p)) continue;
        m.FadeRate[p] = rate;
        if (m.LampTarget[p] != 0) {
          m.LampTarget[p] = 0;
          m.SlideNumber[p] = SlideForward(m.SlideNumber[p], 1);
        } else {
          m.LampTarget[p] = FullLevel;
        }
      }
      break;
    case CueType::Fade:
      if (cue.Level == 0) {
        // Stop and resume toggle.
        for (int p = 0; p < ProjectorCount; ++p) {
          if (!InMask(t, p)) continue;
          if (m.FadeRate[p] == FrozenRate) {
            m.FadeRate[p] = m.SavedRate[p];
          } else {
            m.SavedRate[p] = m.FadeRate[p];
            m.FadeRate[p] = FrozenRate;
          }
        }
      } else {
        m.EstbMask &= not_t;
        m.ChangingMask &= not_t;
        m.LampMask |= t;
        for (int p = 0; p < ProjectorCount; ++p) {
          if (!InMask(t, p)) continue;
          m.FadeRate[p] = rate;
          m.LampTarget[p] = FadeLevel(cue.Level);
        }
      }
      break;
    case CueType::Puls: m.PulseMask |= t; break;
    case CueType::Unp: m.PulseMask &= not_t; break;
    case CueType::Snap: m.SnapMask ^= t; break;
    case CueType::Rel: m.RelayMask ^= t; break;
    case CueType::Tray:
    case CueType::Volt:
    case CueType::Zoom:
    case CueType::Back:
    case CueType::Next:
      m.EstbMask &= not_t;
      for (int p = 0; p < ProjectorCount; ++p) {
        if (InMask(t, p)) m.SlideNumber[p] = SlideAfterCue(m.SlideNumber[p], cue);
      }
      break;
    case CueType::Home:
      m.LampMask &= not_t;
      m.SnapMask &= not_t;
      m.PulseMask &= not_t;
      for (int p = 0; p < ProjectorCount; ++p) {
        if (!InMask(t, p)) continue;
        m.SlideNumber[p] = 0;
        m.FadeRate[p] = 0;
        m.LampTarget[p] = 0;
      }
      // With the internal clock a HOME starts the show over.
      if (clock.CurrentClockSource() == ClockSourceTcInt) clock.SetClock(0);
      break;
    case CueType::Estb: m.EstbMask ^= t; break;
    default:
      break;
  }
}

void ApplyCueAt(ProjectorModel& model, std::span<const CueRecord> records,
                std::uint16_t cue_count, std::uint16_t n, ShowClock& clock) {
  if (n > cue_count || n >= records.size()) return;
  ApplyCue(model, records[n], clock);
}

void ReplayTo(ProjectorModel& model, std::span<const CueRecord> records, std::uint16_t cue_count,
              std::uint16_t n) {
  std::uint16_t lamps = 0, snap = 0, pulse = 0, estb = 0, relays = 0;
  std::uint16_t faded = 0;  // brightness last set by a fade
  std::array<std::uint8_t, ProjectorCount> slides{};
  std::size_t end = std::min<std::size_t>({n, cue_count, records.size()});
  for (std::size_t i = 0; i < end; ++i) {
    const CueRecord& cue = records[i];
    const std::uint16_t t = cue.Target;
    const auto not_t = static_cast<std::uint16_t>(~t);
    switch (cue.type()) {
      case CueType::Altn:
        lamps ^= t;
        faded &= not_t;
        estb &= not_t;
        break;
      case CueType::Diss:
        lamps ^= t;
        faded &= not_t;
        estb &= not_t;
        for (int p = 0; p < ProjectorCount; ++p) {
          if (InMask(t, p) && !InMask(lamps, p)) slides[p] = SlideForward(slides[p], 1);
        }
        break;
      case CueType::Fade:
        if (cue.Level != 0) {
          faded |= t;
          lamps |= t;
          estb &= not_t;
          for (int p = 0; p < ProjectorCount; ++p) {
            if (InMask(t, p)) model.LampTarget[p] = FadeLevel(cue.Level);
          }
        }
        break;
      case CueType::Puls: pulse |= t; break;
      case CueType::Unp: pulse &= not_t; break;
      case CueType::Snap: snap ^= t; break;
      case CueType::Rel: relays ^= t; break;
      case CueType::Estb: estb ^= t; break;
      case CueType::Tray:
      case CueType::Volt:
      case CueType::Zoom:
        estb &= not_t;
        [[fallthrough]];
      case CueType::Next:
      case CueType::Back:
        for (int p = 0; p < ProjectorCount; ++p) {
          if (InMask(t, p)) slides[p] = SlideAfterCue(slides[p], cue);
        }
        break;
      case CueType::Home:
        lamps &= not_t;
        snap &= not_t;
        pulse &= not_t;
        faded &= not_t;
        for (int p = 0; p < ProjectorCount; ++p) {
          if (InMask(t, p)) slides[p] = 0;
        }
        break;
      default:
        break;
    }
  }
  for (int p = 0; p < ProjectorCount; ++p) {
    model.SlideNumber[p] = slides[p];
    model.FadeRate[p] = 0;
    if (!InMask(faded, p)) model.LampTarget[p] = InMask(lamps, p) ? FullLevel : 0;
  }
  model.LampMask = lamps;
  model.SnapMask = snap;
  model.EstbMask = estb;
  model.PulseMask = pulse;
  model.RelayMask = relays;
  model.ChangingMask = 0;
}

}  // namespace lumora
