/*
 * Turns cues and the projector model's state into command texts, which Send hands to the software
 * controller one per call. A run begins with StartSoftwarePlay, which sends the whole state and
 * copies it into the mirror in SoftwareStream. After that each cue needs PreSendFreeRate before
 * SoftwareEncodeCue, since the encoder writes a free rate merely as digit 0. The mirror has to
 * follow the cues in playing order, because several commands carry a complete mask taken from it.
 */
#include "controller/software_stream.h"

#include <bit>
#include <string>

namespace lumora {

namespace {

void Send(SoftwareController& controller, const std::string& text) { controller.Command(text.c_str()); }

// TRAY, VOLT, ZOOM, BACK and NEXT: an O per projector, and a P behind it
// when there is only one.
void SendSlides(const SoftwareMirror& m, SoftwareController& controller, std::uint16_t t) {
  for (int p = 0; p < ProjectorCount; ++p) {
    if (InMask(t, p)) Send(controller, SlideCommand(command::SetSlide, p, m.SlideNumber[static_cast<std::size_t>(p)]));
  }
  // Exactly one bit set means one projector, and countr_zero gives its index: t = 0x0004 yields p
  // = 2, while 0x0006 gets no P at all.
  if (std::popcount(t) == 1) {
    int p = std::countr_zero(t);
    Send(controller, SlideCommand(command::MoveSlide, p, m.SlideNumber[static_cast<std::size_t>(p)]));
  }
}

}  // namespace

void SoftwareEncodeCue(SoftwareStream& stream, SoftwareController& controller, std::span<const CueRecord> records,
                       std::uint16_t cue_count, int k) {
  if (k < 0 || k >= cue_count || static_cast<std::size_t>(k) >= records.size()) return;
  const CueRecord& cue = records[static_cast<std::size_t>(k)];
  SoftwareMirror& m = stream.Mirror;
  // HOME needs the lamps as they were before the cue, and ApplyCueEffect changes the mirror, so
  // the copy has to be taken first. With a lamp mask of 0x0003 and target 0x000F, the Alternate
  // command below goes to 0x000C, the targeted projectors whose lamp bit was clear.
  const ProjectorState before = m;
  ApplyCueEffect(m, cue, CuePath::Software);
  const std::uint16_t t = cue.Target;
  // The free rate (digit 0) is already in the controller: PreSendFreeRate
  // sent it one cue ahead.
  const char rate = HexDigit(RateCode(cue.Param));
  switch (cue.type()) {
    case CueType::Altn: Send(controller, MaskCommand(command::Alternate, t) + rate); break;
    case CueType::Diss: Send(controller, MaskCommand(command::Dissolve, t) + rate); break;
    case CueType::Fade: Send(controller, MaskCommand(command::Fade, t) + rate + HexDigit(cue.Level)); break;
    case CueType::Puls:
      Send(controller,
           MaskCommand(command::Pulse, t) + HexDigit(PulseDigit(cue.Param)) + HexDigit(PulseDigit(cue.Level)));
      break;
    case CueType::Unp:
      // The whole target: the software controller clears what pulses.
      Send(controller, MaskCommand(command::StopPulse, t));
      break;
    // Snap, Relays and Standby carry the full mask as it stands after the cue, not the cue's
    // target, so a mirror that missed a cue would send wrong bits here.
    case CueType::Snap: Send(controller, MaskCommand(command::Snap, m.SnapMask)); break;
    case CueType::Rel: Send(controller, MaskCommand(command::Relays, m.RelayMask)); break;
    case CueType::Ctrl:
      Send(controller, command::Telegram + (HexDigit(t) + Hex(cue.Param, 2)) + Hex(cue.Level, 2));
      break;
    case CueType::Estb: Send(controller, MaskCommand(command::Standby, m.EstbMask)); break;
    case CueType::Tray:
    case CueType::Volt:
    case CueType::Zoom:
    case CueType::Back:
    case CueType::Next: SendSlides(m, controller, t); break;
    case CueType::Home:
      // Every step goes out, also with an empty mask, so the software
      // controller ends in a known state.
      for (int p = 0; p < ProjectorCount; ++p) {
        if (InMask(t, p)) Send(controller, SlideCommand(command::SetSlide, p, 0));
      }
      // No rate digit: the software controller takes its free rate.
      Send(controller, MaskCommand(command::Alternate, static_cast<std::uint16_t>(~before.LampMask & t)));
      Send(controller, MaskCommand(command::Lamps, m.LampMask));
      Send(controller, MaskCommand(command::Snap, m.SnapMask));
      Send(controller, MaskCommand(command::Relays, m.RelayMask));
      Send(controller, MaskCommand(command::StopPulse, t));
      Send(controller, MaskCommand(command::Standby, m.EstbMask));
      break;
    default: break;
  }
}

void PreSendFreeRate(SoftwareStream& stream, SoftwareController& controller, std::span<const CueRecord> records,
                     std::uint16_t cue_count, int k) {
  if (k < 0 || k >= cue_count || static_cast<std::size_t>(k) >= records.size()) return;
  const CueRecord& cue = records[static_cast<std::size_t>(k)];
  // Param is compared with what was last sent, so two successive dissolves with the same free rate
  // cost one N. A nonzero rate code travels in the cue's own command and leaves LastFreeRate
  // alone.
  if (!IsRateType(cue.type()) || cue.Param == stream.LastFreeRate || RateCode(cue.Param) != 0) {
    return;
  }
  stream.LastFreeRate = cue.Param;
  Send(controller, command::FreeRate + Hex(cue.Param, 2));
}

void StartSoftwarePlay(SoftwareStream& stream, SoftwareController& controller, const ProjectorModel& model,
                       WaveOutputControl& wave, std::uint16_t n) {
  if (wave.WavePlaying()) return;
  stream.NextWaveCue = static_cast<std::int16_t>(n);
  for (int p = 0; p < ProjectorCount; ++p) {
    Send(controller, SlideCommand(command::SetSlide, p, model.SlideNumber[static_cast<std::size_t>(p)]));
  }
  Send(controller, MaskCommand(command::Lamps, model.LampMask));
  Send(controller, MaskCommand(command::Snap, model.SnapMask));
  Send(controller, MaskCommand(command::StopPulse, 0xFFFF));
  Send(controller, MaskCommand(command::Relays, model.RelayMask));
  Send(controller, MaskCommand(command::Standby, model.EstbMask));
  SoftwareMirror& m = stream.Mirror;
  m.LampMask = model.LampMask;
  m.SnapMask = model.SnapMask;
  m.RelayMask = model.RelayMask;
  m.EstbMask = model.EstbMask;
  m.SlideNumber = model.SlideNumber;
  // Matches the StopPulse with 0xFFFF above: nothing pulses at the start of play.
  m.PulseMask = 0;
  // Last, because the wave buffer handler encodes from NextWaveCue against the mirror, and both
  // must be in place before the wave runs.
  wave.StartWaveOutput(n);
}

}  // namespace lumora
