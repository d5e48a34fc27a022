/*
 * Turns cues and control requests into the controller's ASCII commands and writes them to the
 * link. EncodeCue copies the state before the cue, lets ApplyCueEffect change the mirror, then
 * builds commands from both, since some carry the new state and others only the difference. Text
 * leaves through SendCommand as a fixed frame or through SendLine as bare text with a CR; both
 * drop it while ProjectorsActive is off and otherwise end in WriteToController. ResyncController
 * instead replays the cues from an empty state and sends the whole result.
 */
#include "controller/controller_commands.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace lumora {

namespace {

constexpr char CR = '\r';

// The rate digit of ALTN, DISS and FADE, with the N command first when the
// rate has no code of its own.
char RateDigitWithFreeRate(ControllerLink& link, std::uint8_t param) {
  // Code 0 makes the N command go first: a Param of 0x50 without a code sends "N50" and returns
  // digit '0'. Callers fetch the digit before they send their own command, which keeps N ahead of
  // it.
  std::uint8_t code = RateCode(param);
  if (code == 0) SendCommand(link, command::FreeRate + Hex(param, 2));
  return HexDigit(code);
}

// TRAY, VOLT, ZOOM, BACK and NEXT: one projector gets a P frame; several get
// an O line each (the line's own CR behind the command's CR), and no P.
void SendSlides(ControllerLink& link, std::uint16_t target) {
  int count = std::popcount(target);
  if (count == 0) return;
  for (int p = 0; p < ProjectorCount; ++p) {
    if (!InMask(target, p)) continue;
    // EncodeCue has already moved the mirror on, so this is the position after the cue. With slide
    // 12, target 0x0004 gives "P20C".
    const std::uint8_t slide = link.Mirror.SlideNumber[static_cast<std::size_t>(p)];
    if (count == 1) {
      SendCommand(link, SlideCommand(command::MoveSlide, p, slide));
    } else {
      SendLine(link, SlideCommand(command::SetSlide, p, slide) + CR);
    }
  }
}

// HOME sends only what changes, measured against the mirror before the cue.
void SendHome(ControllerLink& link, const ProjectorState& before, std::uint16_t t) {
  const ControllerMirror& m = link.Mirror;
  // Toggling the dark lamps first makes the toggle of the whole target
  // that follows leave every one of them dark.
  const auto dark = static_cast<std::uint16_t>(~before.LampMask & t);
  // With target 0x0003 and only lamp A lit, dark is 0x0002: "H00027" lights B, then "H00031" turns
  // both off.
  if (dark != 0) SendCommand(link, MaskCommand(command::Alternate, dark) + '7');
  if (t != 0) SendCommand(link, MaskCommand(command::Alternate, t) + '1');
  // `before` decides whether a command is needed, because the mirror's target bits are already
  // cleared. Snap sends the complete new mask, StopPulse just the outputs to stop.
  if ((t & before.SnapMask) != 0) SendCommand(link, MaskCommand(command::Snap, m.SnapMask));
  if ((t & before.PulseMask) != 0) SendCommand(link, MaskCommand(command::StopPulse, t & before.PulseMask));
  // Homing goes out in four groups of four projectors, one line each.
  for (int group = 0; group < 4; ++group) {
    std::string text;
    for (int p = group * 4; p < group * 4 + 4; ++p) {
      if (!InMask(t, p)) continue;
      text += command::SetSlide;
      text += HexDigit(static_cast<unsigned>(p));
      text += CR;
    }
    // For A and C the line is "O0", CR, "O2", CR and then SendLine's CR; a group without a target
    // projector sends nothing.
    if (!text.empty()) SendLine(link, text);
  }
  if ((t & before.RelayMask & RelayLetters) != 0) SendCommand(link, MaskCommand(command::Relays, m.RelayMask));
}

}  // namespace

// A null transport counts as success, so working without a link never raises RefusedWrites.
bool WriteToController(ControllerLink& link, const std::uint8_t* bytes, std::size_t count) {
  if (link.Transport == nullptr) return true;
  if (link.Transport->WriteBytes(bytes, count)) return true;
  ++link.RefusedWrites;
  return false;
}

// Fills from the last digit backwards, four bits a step, so a short field keeps the low end: 0x20C
// in two digits is "0C".
std::string Hex(unsigned v, int digits) {
  std::string s(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    s[static_cast<std::size_t>(i)] = HexDigit(v);
    v >>= 4;
  }
  return s;
}

std::string MaskCommand(char letter, std::uint16_t mask) { return letter + Hex(mask, 4); }

// The letter becomes a string first, because adding two chars would give an integer.
std::string SlideCommand(char letter, int projector, std::uint8_t value) {
  return std::string(1, letter) + HexDigit(static_cast<unsigned>(projector)) + Hex(value, 2);
}

void SendCommand(ControllerLink& link, std::string_view text) {
  if (!link.ProjectorsActive) return;
  std::array<std::uint8_t, CommandFrameSize> frame{};
  // With at most 47 characters copied, the CR lands at index 47 at the latest, and at least one
  // NUL of the zeroed frame follows it.
  std::size_t n = std::min(text.size(), MaxCommandText);
  std::copy_n(text.begin(), n, frame.begin());
  frame[n] = CR;
  WriteToController(link, frame.data(), frame.size());
}

void SendLine(ControllerLink& link, std::string_view text) {
  if (!link.ProjectorsActive) return;
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(CR);
  WriteToController(link, bytes.data(), bytes.size());
}

// Several neighbouring values share a code, so 16 and 17 both give 6. A result of 0 is no rate but
// tells RateDigitWithFreeRate to send N.
std::uint8_t RateCode(std::uint8_t param) {
  switch (param) {
    case 0: return 1;
    case 2: return 2;
    case 4: return 3;
    case 6: return 4;
    case 8:
    case 9: return 5;
    case 16:
    case 17: return 6;
    case 32:
    case 33: return 7;
    case RateTwoTenths: return 9;
    default: return 0;
  }
}

std::uint8_t PulseDigit(std::uint8_t index) { return index <= 9 ? static_cast<std::uint8_t>(index + 1) : 0; }

void EncodeCue(ControllerLink& link, const CueRecord& cue) {
  ControllerMirror& m = link.Mirror;
  // Taken before the rule runs, because UNP and HOME need bits that it clears. UNP on 0x0003 with
  // PulseMask 0x0001 sends "L0001"; the updated mirror would give "L0000".
  const ProjectorState before = m;
  ApplyCueEffect(m, cue, CuePath::Controller);
  const std::uint16_t t = cue.Target;
  switch (cue.type()) {
    case CueType::Altn: {
      char rate = RateDigitWithFreeRate(link, cue.Param);
      SendCommand(link, MaskCommand(command::Alternate, t) + rate);
      break;
    }
    case CueType::Diss: {
      char rate = RateDigitWithFreeRate(link, cue.Param);
      SendCommand(link, MaskCommand(command::Dissolve, t) + rate);
      break;
    }
    case CueType::Fade:
      // The stop form carries no rate, so no N command may go out ahead of it.
      if (cue.Level == 0) {
        SendCommand(link, MaskCommand(command::Fade, t) + "00");  // stop the running fade
      } else {
        char rate = RateDigitWithFreeRate(link, cue.Param);
        SendCommand(link, MaskCommand(command::Fade, t) + rate + HexDigit(cue.Level));
      }
      break;
    case CueType::Puls:
      SendCommand(link,
                  MaskCommand(command::Pulse, t) + HexDigit(PulseDigit(cue.Param)) + HexDigit(PulseDigit(cue.Level)));
      break;
    case CueType::Unp:
      // Only the outputs that pulse, which may be none.
      SendCommand(link, MaskCommand(command::StopPulse, before.PulseMask & t));
      break;
    // The mirror already holds the toggled mask: SnapMask 0x0001 with target 0x0003 gives "S0002".
    case CueType::Snap: SendCommand(link, MaskCommand(command::Snap, m.SnapMask)); break;
    case CueType::Rel: SendCommand(link, MaskCommand(command::Relays, m.RelayMask)); break;
    case CueType::Ctrl:
      // The parentheses join digit and string first; letter plus digit alone would be an integer
      // sum.
      SendCommand(link, command::Telegram + (HexDigit(t) + Hex(cue.Param, 2)) + Hex(cue.Level, 2));
      break;
    case CueType::Estb: SendCommand(link, MaskCommand(command::Standby, m.EstbMask)); break;
    case CueType::Tray:
    case CueType::Volt:
    case CueType::Zoom:
    case CueType::Back:
    case CueType::Next: SendSlides(link, t); break;
    case CueType::Home: SendHome(link, before, t); break;
    case CueType::Blank:
    default: break;
  }
}

void SendCue(ControllerLink& link, std::span<const CueRecord> records, std::uint16_t cue_count, std::uint16_t n) {
  // n equal to cue_count passes for the entry row, and the size check stops it when the span has
  // no such row.
  if (n > cue_count || n >= records.size()) return;
  EncodeCue(link, records[n]);
}

// ProjectorsActive must be on before the call: otherwise G and the empty frames are dropped, while
// the queue is still flushed and the masks cleared.
void ResetController(ControllerLink& link, std::uint8_t timecode_input, std::uint8_t tc_tolerance) {
  if (link.Transport != nullptr) link.Transport->FlushTransmit();
  SendTimecodeSetup(link, timecode_input, tc_tolerance);
  // Empty frames give the controller time to send its identification.
  for (int i = 0; i < 10; ++i) SendCommand(link, std::string_view("\0", 1));
  link.Mirror.ClearMasks();
}

bool ReleaseController(ControllerLink& link, TransmitDrain& drain) {
  // Waiting first lets queued commands leave ahead of the release. The result reports only this
  // wait; a refused release write shows up in RefusedWrites.
  bool drained = drain.WaitTransmitEmpty(TransmitDrainLimitMs);
  std::array<std::uint8_t, ReleaseWriteSize> bytes{};
  bytes[0] = command::Release;
  bytes[1] = CR;
  WriteToController(link, bytes.data(), bytes.size());
  link.Mirror.ClearMasks();
  return drained;
}

void ResyncController(ControllerLink& link, std::span<const CueRecord> records, std::uint16_t cue_count,
                      std::uint16_t n) {
  ProjectorState replayed;
  // Cue n itself is left out, and the smallest of the three limits keeps the replay inside the
  // span.
  std::size_t end = std::min<std::size_t>({n, cue_count, records.size()});
  for (std::size_t i = 0; i < end; ++i) ApplyCueEffect(replayed, records[i], CuePath::Resync);

  ControllerMirror& m = link.Mirror;
  for (int p = 0; p < ProjectorCount; ++p) {
    const auto i = static_cast<std::size_t>(p);
    // A projector whose mirrored slide differs is moved with P; one that matches only gets its
    // position confirmed with O, which moves nothing.
    if (m.SlideNumber[i] != replayed.SlideNumber[i]) {
      m.SlideNumber[i] = replayed.SlideNumber[i];
      SendCommand(link, SlideCommand(command::MoveSlide, p, replayed.SlideNumber[i]));
    } else {
      SendLine(link, SlideCommand(command::SetSlide, p, replayed.SlideNumber[i]));
    }
  }
  m.LampMask = replayed.LampMask;
  SendCommand(link, MaskCommand(command::Lamps, m.LampMask));
  m.SnapMask = replayed.SnapMask;
  SendCommand(link, MaskCommand(command::Snap, m.SnapMask));
  m.RelayMask = replayed.RelayMask;
  SendCommand(link, MaskCommand(command::Relays, m.RelayMask));
  // The replay leaves pulsing out: every output stops.
  m.PulseMask = 0;
  SendCommand(link, MaskCommand(command::StopPulse, 0xFFFF));
  // Standby goes last, since a lamp or slide command takes a projector out of standby.
  m.EstbMask = replayed.EstbMask;
  SendCommand(link, MaskCommand(command::Standby, m.EstbMask));
}

// Input 1 with tolerance 10 gives "G50A"; SendTimecodeOptions sends the same settings as "[10A".
void SendTimecodeSetup(ControllerLink& link, std::uint8_t timecode_input, std::uint8_t tc_tolerance) {
  SendCommand(link, command::Timecode + (HexDigit(timecode_input + 4u) + Hex(tc_tolerance, 2)));
}

void SendTimecodeOptions(ControllerLink& link, std::uint8_t timecode_input, std::uint8_t tc_tolerance) {
  SendCommand(link, command::TimecodeOptions + (HexDigit(timecode_input) + Hex(tc_tolerance, 2)));
}

// The largest time, 1728000, becomes "T1A5E00". A negative value must not come in: the unsigned
// cast would turn -1 into "TFFFFFF".
void SendTimecodeStart(ControllerLink& link, std::int32_t show_time) {
  // Show times are 0..1728000 and fit the six digits.
  SendCommand(link, command::TimecodeStart + Hex(static_cast<unsigned>(show_time), 6));
}

// T and five F, not six: the controller's word for "stop".
void SendTimecodeStop(ControllerLink& link) { SendCommand(link, command::TimecodeStart + std::string("FFFFF")); }

// Goes out as six bytes, such as "X3939" and CR, without the frame's NUL filler.
void SendMemoryRequest(ControllerLink& link, std::uint16_t code) { SendLine(link, command::Memory + Hex(code, 4)); }

}  // namespace lumora
