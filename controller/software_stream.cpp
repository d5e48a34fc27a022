#include "controller/software_stream.h"

#include <bit>
#include <string>

namespace lumora {

namespace {

bool InMask(std::uint16_t mask, int projector) { return (mask >> projector) & 1u; }

void Send(SoftwareController& controller, const std::string& text) {
  controller.Command(text.c_str());
}

std::string Mask(char letter, std::uint16_t mask) { return letter + Hex(mask, 4); }

// TRAY, VOLT, ZOOM, BACK and NEXT: an O per projector, and a P behind it
// when there is only one.
void SendSlides(SoftwareMirror& m, SoftwareController& controller, std::uint16_t t) {
  for (int p = 0; p < ProjectorCount; ++p) {
    if (InMask(t, p)) Send(controller, "O" + (HexDigit(p) + Hex(m.SlideNumber[p], 2)));
  }
  if (std::popcount(t) == 1) {
    int p = std::countr_zero(t);
    Send(controller, "P" + (HexDigit(p) + Hex(m.SlideNumber[p], 2)));
  }
}

bool UsesRate(CueType type) {
  return type == CueType::Altn || type == CueType::Diss || type == CueType::Fade;
}

}  // namespace

void SoftwareEncodeCue(SoftwareStream& stream, SoftwareController& controller,
                       std::span<const CueRecord> records, std::uint16_t cue_count, int k) {
  if (k < 0 || k >= cue_count || static_cast<std::size_t>(k) >= records.size()) return;
  const CueRecord& cue = records[static_cast<std::size_t>(k)];
  SoftwareMirror& m = stream.Mirror;
  const std::uint16_t t = cue.Target;
  const auto not_t = static_cast<std::uint16_t>(~t);
  // The free rate (digit 0) is already in the controller: PreSendFreeRate
  // sent it one cue ahead.
  const char rate = HexDigit(RateCode(cue.Param));
  switch (cue.type()) {
    case CueType::Altn:
      m.LampMask ^= t;
      Send(controller, Mask('H', t) + rate);
      break;
    case CueType::Diss:
      for (int p = 0; p < ProjectorCount; ++p) {
        if (InMask(t & m.LampMask, p)) m.SlideNumber[p] = SlideForward(m.SlideNumber[p], 1);
      }
      m.LampMask ^= t;
      Send(controller, Mask('I', t) + rate);
      break;
    case CueType::Fade:
      m.LampMask |= t;
      Send(controller, Mask('J', t) + rate + HexDigit(cue.Level));
      break;
    case CueType::Puls:
      m.PulseMask |= t;
      Send(controller, Mask('K', t) + HexDigit(PulseDigit(cue.Param)) +
                           HexDigit(PulseDigit(cue.Level)));
      break;
    case CueType::Unp:
      m.PulseMask &= not_t;
      Send(controller, Mask('L', t));
      break;
    case CueType::Snap:
      m.SnapMask ^= t;
      Send(controller, Mask('S', m.SnapMask));
      break;
    case CueType::Rel:
      m.RelayMask ^= t;
      Send(controller, Mask('M', m.RelayMask));
      break;
    case CueType::Ctrl:
      Send(controller, "Y" + (HexDigit(t) + Hex(cue.Param, 2)) + Hex(cue.Level, 2));
      break;
    case CueType::Estb:
      m.EstbMask ^= t;
      Send(controller, Mask('\\', m.EstbMask));
      break;
    case CueType::Tray:
    case CueType::Volt:
    case CueType::Zoom:
    case CueType::Back:
    case CueType::Next:
      for (int p = 0; p < ProjectorCount; ++p) {
        if (InMask(t, p)) m.SlideNumber[p] = SlideAfterCue(m.SlideNumber[p], cue);
      }
      SendSlides(m, controller, t);
      break;
    case CueType::Home:
      // Every step goes out, also with an empty mask, so the software
      // controller ends in a known state.
      for (int p = 0; p < ProjectorCount; ++p) {
        if (!InMask(t, p)) continue;
        m.SlideNumber[p] = 0;
        Send(controller, "O" + (HexDigit(p) + std::string("00")));
      }
      Send(controller, Mask('H', static_cast<std::uint16_t>(~m.LampMask & t)));
      m.LampMask &= not_t;
      Send(controller, Mask('R', m.LampMask));
      m.SnapMask &= not_t;
      Send(controller, Mask('S', m.SnapMask));
      m.RelayMask &= not_t;
      Send(controller, Mask('M', m.RelayMask));
      m.PulseMask &= not_t;
      Send(controller, Mask('L', t));
      m.EstbMask &= not_t;
      Send(controller, Mask('\\', m.EstbMask));
      break;
    default:
      break;
  }
}

void PreSendFreeRate(SoftwareStream& stream, SoftwareController& controller,
                     std::span<const CueRecord> records, std::uint16_t cue_count, int k) {
  if (k < 0 || k >= cue_count || static_cast<std::size_t>(k) >= records.size()) return;
  const CueRecord& cue = records[static_cast<std::size_t>(k)];
  if (!UsesRate(cue.type()) || cue.Param == stream.LastFreeRate || RateCode(cue.Param) != 0) {
    return;
  }
  stream.LastFreeRate = cue.Param;
  Send(controller, "N" + Hex(cue.Param, 2));
}

void StartSoftwarePlay(SoftwareStream& stream, SoftwareController& controller,
                       const ProjectorModel& model, WaveOutputControl& wave, std::uint16_t n) {
  if (wave.WavePlaying()) return;
  stream.NextWaveCue = static_cast<std::int16_t>(n);
  for (int p = 0; p < ProjectorCount; ++p) {
    Send(controller, "O" + (HexDigit(p) + Hex(model.SlideNumber[p], 2)));
  }
  Send(controller, Mask('R', model.LampMask));
  Send(controller, Mask('S', model.SnapMask));
  Send(controller, "LFFFF");
  Send(controller, Mask('M', model.RelayMask));
  Send(controller, Mask('\\', model.EstbMask));
  SoftwareMirror& m = stream.Mirror;
  m.LampMask = model.LampMask;
  m.SnapMask = model.SnapMask;
  m.RelayMask = model.RelayMask;
  m.EstbMask = model.EstbMask;
  m.SlideNumber = model.SlideNumber;
  m.PulseMask = 0;
  wave.StartWaveOutput(n);
}

}  // namespace lumora
