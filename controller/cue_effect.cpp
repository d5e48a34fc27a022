#include "controller/cue_effect.h"

namespace lumora {

std::uint8_t SlideBack(std::uint8_t slide, unsigned steps) {
  int s = (static_cast<int>(slide) - static_cast<int>(steps % SlideRing)) % SlideRing;
  return static_cast<std::uint8_t>(s < 0 ? s + SlideRing : s);
}

std::uint8_t SlideForward(std::uint8_t slide, unsigned steps) {
  return static_cast<std::uint8_t>((slide + steps) % SlideRing);
}

std::uint8_t SlideAfterCue(std::uint8_t slide, const CueRecord& cue) {
  switch (cue.type()) {
    case CueType::Back: return SlideBack(slide, cue.Param);
    case CueType::Next: return SlideForward(slide, cue.Param);
    default: return cue.Param;
  }
}

void ApplyCueEffect(ProjectorState& s, const CueRecord& cue, CuePath path, std::uint16_t lit) {
  const std::uint16_t t = cue.Target;
  const auto not_t = static_cast<std::uint16_t>(~t);
  const bool live = path == CuePath::Controller || path == CuePath::Model;
  // A lamp or slide command takes a projector out of standby. The software
  // controller's stream leaves standby to the ESTB and HOME cues alone: its
  // mirror must hold what the ESTB frames told the decoder, and no lamp or
  // slide frame carries standby.
  auto end_standby = [&] {
    if (path != CuePath::Software) s.EstbMask &= not_t;
  };
  auto each_projector = [&](std::uint16_t mask, auto&& change) {
    for (int p = 0; p < ProjectorCount; ++p) {
      if (InMask(mask, p)) change(s.SlideNumber[static_cast<std::size_t>(p)]);
    }
  };

  switch (cue.type()) {
    case CueType::Altn:
      s.LampMask ^= t;
      end_standby();
      break;
    case CueType::Diss:
      // The projectors that go dark move on one slide.
      each_projector(t & lit, [](std::uint8_t& slide) { slide = SlideForward(slide, 1); });
      s.LampMask ^= t;
      end_standby();
      break;
    case CueType::Fade:
      if (cue.Level != 0) {
        s.LampMask |= t;
        end_standby();
      } else if (path == CuePath::Software) {
        // "STP" changes no lamp elsewhere. The software stream sends it as
        // a fade to level digit 0 and counts its lamps as lit all the same
        // (the software controller itself lights a lamp only for a level
        // above 0).
        s.LampMask |= t;
      }
      break;
    case CueType::Puls:
      // The replay of the hardware controller ends with all pulsing
      // stopped ("LFFFF"), so what it collects here is overwritten there.
      s.PulseMask |= t;
      break;
    case CueType::Unp: s.PulseMask &= not_t; break;
    case CueType::Snap: s.SnapMask ^= t; break;
    case CueType::Rel:
      // The live hardware command keeps to the letters that have relays;
      // its replay and the other paths toggle the whole target, which the
      // controllers ignore beyond the relay letters.
      s.RelayMask ^= path == CuePath::Controller ? static_cast<std::uint16_t>(t & RelayLetters) : t;
      break;
    case CueType::Estb: s.EstbMask ^= t; break;
    case CueType::Tray:
    case CueType::Volt:
    case CueType::Zoom:
      end_standby();
      each_projector(t, [&](std::uint8_t& slide) { slide = SlideAfterCue(slide, cue); });
      break;
    case CueType::Back:
    case CueType::Next:
      // A step on the ring ends standby only as it happens, on the hardware
      // and on the display; both replays leave the standby mask as the last
      // ESTB, TRAY, VOLT or ZOOM set it, and the software path leaves it to
      // ESTB and HOME.
      if (live) s.EstbMask &= not_t;
      each_projector(t, [&](std::uint8_t& slide) { slide = SlideAfterCue(slide, cue); });
      break;
    case CueType::Home:
      s.LampMask &= not_t;
      s.SnapMask &= not_t;
      s.PulseMask &= not_t;
      each_projector(t, [](std::uint8_t& slide) { slide = 0; });
      switch (path) {
        case CuePath::Controller:
          // The live command sends M only when one of the target's relays
          // is on, and then keeps to the relay letters.
          if ((t & s.RelayMask & RelayLetters) != 0) {
            s.RelayMask = static_cast<std::uint16_t>(not_t & s.RelayMask & RelayLetters);
          }
          break;
        case CuePath::Resync: s.RelayMask &= not_t; break;
        case CuePath::Software:
          // The software stream sends every HOME step, the standby mask
          // included, so that its controller ends in a known state.
          s.RelayMask &= not_t;
          s.EstbMask &= not_t;
          break;
        case CuePath::Model:
        case CuePath::ModelReplay:
          // The display keeps showing the relays as the REL cues left
          // them; HOME changes only the projectors there.
          break;
      }
      break;
    case CueType::Ctrl:
    case CueType::Blank:
    default: break;
  }
}

}  // namespace lumora
