#include "controller/controller_commands.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace lumora {

namespace {

constexpr char CR = '\r';

bool InMask(std::uint16_t mask, int projector) { return (mask >> projector) & 1u; }

void Write(ControllerLink& link, const std::uint8_t* bytes, std::size_t count) {
  if (link.Transport != nullptr) link.Transport->WriteBytes(bytes, count);
}

// The rate digit of ALTN, DISS and FADE, with the N command first when the
// rate has no code of its own.
char RateDigitWithFreeRate(ControllerLink& link, std::uint8_t param) {
  std::uint8_t code = RateCode(param);
  if (code == 0) SendCommand(link, "N" + Hex(param, 2));
  return HexDigit(code);
}

// TRAY, VOLT, ZOOM, BACK and NEXT: one projector gets a P frame; several get
// an O line each (the line's own CR behind the command's CR), and no P.
void SendSlides(ControllerLink& link, std::uint16_t target) {
  int count = std::popcount(target);
  if (count == 0) return;
  for (int p = 0; p < ProjectorCount; ++p) {
    if (!InMask(target, p)) continue;
    std::string field = HexDigit(p) + Hex(link.Mirror.SlideNumber[p], 2);
    if (count == 1) {
      SendCommand(link, "P" + field);
    } else {
      SendLine(link, "O" + field + CR);
    }
  }
}

void EncodeHome(ControllerLink& link, std::uint16_t t) {
  ControllerMirror& m = link.Mirror;
  std::uint16_t dark = static_cast<std::uint16_t>(~m.LampMask & t);
  if (dark != 0) SendCommand(link, "H" + Hex(dark, 4) + "7");
  if (t != 0) SendCommand(link, "H" + Hex(t, 4) + "1");
  m.LampMask &= static_cast<std::uint16_t>(~t);
  if ((t & m.SnapMask) != 0) {
    m.SnapMask &= static_cast<std::uint16_t>(~t);
    SendCommand(link, "S" + Hex(m.SnapMask, 4));
  }
  if ((t & m.PulseMask) != 0) SendCommand(link, "L" + Hex(t & m.PulseMask, 4));
  m.PulseMask &= static_cast<std::uint16_t>(~t);
  // Homing goes out in four groups of four projectors, one line each.
  for (int group = 0; group < 4; ++group) {
    std::string text;
    for (int p = group * 4; p < group * 4 + 4; ++p) {
      if (!InMask(t, p)) continue;
      m.SlideNumber[p] = 0;
      text += 'O';
      text += HexDigit(p);
      text += CR;
    }
    if (!text.empty()) SendLine(link, text);
  }
  if ((t & m.RelayMask & RelayLetters) != 0) {
    m.RelayMask = static_cast<std::uint16_t>(~t & m.RelayMask & RelayLetters);
    SendCommand(link, "M" + Hex(m.RelayMask, 4));
  }
}

}  // namespace

char HexDigit(unsigned v) { return "0123456789ABCDEF"[v & 0xFu]; }

std::string Hex(unsigned v, int digits) {
  std::string s(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    s[static_cast<std::size_t>(i)] = HexDigit(v);
    v >>= 4;
  }
  return s;
}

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

void SendCommand(ControllerLink& link, std::string_view text) {
  if (!link.ProjectorsActive) return;
  std::array<std::uint8_t, CommandFrameSize> frame{};
  std::size_t n = std::min(text.size(), MaxCommandText);
  std::copy_n(text.begin(), n, frame.begin());
  frame[n] = CR;
  Write(link, frame.data(), frame.size());
}

void SendLine(ControllerLink& link, std::string_view text) {
  if (!link.ProjectorsActive) return;
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(CR);
  Write(link, bytes.data(), bytes.size());
}

std::uint8_t RateCode(std::uint8_t param) {
  switch (param) {
    case 0: return 1;
    case 2: return 2;
    case 4: return 3;
    case 6: return 4;
    case 8: case 9: return 5;
    case 16: case 17: return 6;
    case 32: case 33: return 7;
    case 200: return 9;
    default: return 0;
  }
}

std::uint8_t PulseDigit(std::uint8_t index) {
  return index <= 9 ? static_cast<std::uint8_t>(index + 1) : 0;
}

void EncodeCue(ControllerLink& link, const CueRecord& cue) {
  ControllerMirror& m = link.Mirror;
  const std::uint16_t t = cue.Target;
  const auto not_t = static_cast<std::uint16_t>(~t);
  switch (cue.type()) {
    case CueType::Altn: {
      char rate = RateDigitWithFreeRate(link, cue.Param);
      SendCommand(link, "H" + Hex(t, 4) + rate);
      m.EstbMask &= not_t;
      m.LampMask ^= t;
      break;
    }
    case CueType::Diss: {
      char rate = RateDigitWithFreeRate(link, cue.Param);
      SendCommand(link, "I" + Hex(t, 4) + rate);
      // The projectors that go dark advance one slide.
      for (int p = 0; p < ProjectorCount; ++p) {
        if (InMask(t & m.LampMask, p)) m.SlideNumber[p] = SlideForward(m.SlideNumber[p], 1);
      }
      m.EstbMask &= not_t;
      m.LampMask ^= t;
      break;
    }
    case CueType::Fade:
      if (cue.Level == 0) {
        SendCommand(link, "J" + Hex(t, 4) + "00");  // stop the running fade
      } else {
        char rate = RateDigitWithFreeRate(link, cue.Param);
        SendCommand(link, "J" + Hex(t, 4) + rate + HexDigit(cue.Level));
        m.EstbMask &= not_t;
        m.LampMask |= t;
      }
      break;
    case CueType::Puls:
      SendCommand(link, "K" + Hex(t, 4) + HexDigit(PulseDigit(cue.Param)) +
                            HexDigit(PulseDigit(cue.Level)));
      m.PulseMask |= t;
      break;
    case CueType::Unp:
      SendCommand(link, "L" + Hex(m.PulseMask & t, 4));
      m.PulseMask &= not_t;
      break;
    case CueType::Snap:
      m.SnapMask ^= t;
      SendCommand(link, "S" + Hex(m.SnapMask, 4));
      break;
    case CueType::Rel:
      m.RelayMask ^= static_cast<std::uint16_t>(t & RelayLetters);
      SendCommand(link, "M" + Hex(m.RelayMask, 4));
      break;
    case CueType::Ctrl:
      SendCommand(link, "Y" + std::string(1, HexDigit(t)) + Hex(cue.Param, 2) + Hex(cue.Level, 2));
      break;
    case CueType::Estb:
      m.EstbMask ^= t;
      SendCommand(link, "\\" + Hex(m.EstbMask, 4));
      break;
    case CueType::Tray:
    case CueType::Volt:
    case CueType::Zoom:
    case CueType::Back:
    case CueType::Next:
      m.EstbMask &= not_t;
      for (int p = 0; p < ProjectorCount; ++p) {
        if (InMask(t, p)) m.SlideNumber[p] = SlideAfterCue(m.SlideNumber[p], cue);
      }
      SendSlides(link, t);
      break;
    case CueType::Home:
      EncodeHome(link, t);
      break;
    case CueType::Blank:
    default:
      break;
  }
}

void SendCue(ControllerLink& link, std::span<const CueRecord> records, std::uint16_t cue_count,
             std::uint16_t n) {
  if (n > cue_count || n >= records.size()) return;
  EncodeCue(link, records[n]);
}

void ResetController(ControllerLink& link, std::uint8_t timecode_input,
                     std::uint8_t tc_tolerance) {
  if (link.Transport != nullptr) link.Transport->FlushTransmit();
  SendTimecodeSetup(link, timecode_input, tc_tolerance);
  // Empty frames give the controller time to send its identification.
  for (int i = 0; i < 10; ++i) SendCommand(link, std::string_view("\0", 1));
  link.Mirror.ClearMasks();
}

bool ReleaseController(ControllerLink& link, TransmitDrain& drain) {
  bool drained = drain.WaitTransmitEmpty(TransmitDrainLimitMs);
  std::array<std::uint8_t, ReleaseWriteSize> bytes{};
  bytes[0] = 'Q';
  bytes[1] = CR;
  Write(link, bytes.data(), bytes.size());
  link.Mirror.ClearMasks();
  return drained;
}

void ResyncController(ControllerLink& link, std::span<const CueRecord> records,
                      std::uint16_t cue_count, std::uint16_t n) {
  std::uint16_t lamps = 0, snap = 0, relays = 0, estb = 0;
  std::array<std::uint8_t, ProjectorCount> slides{};
  std::size_t end = std::min<std::size_t>({n, cue_count, records.size()});
  for (std::size_t i = 0; i < end; ++i) {
    const CueRecord& cue = records[i];
    const std::uint16_t t = cue.Target;
    const auto not_t = static_cast<std::uint16_t>(~t);
    auto each = [&](auto&& f) {
      for (int p = 0; p < ProjectorCount; ++p) {
        if (InMask(t, p)) f(slides[p]);
      }
    };
    switch (cue.type()) {
      case CueType::Altn:
        lamps ^= t;
        estb &= not_t;
        break;
      case CueType::Diss:
        lamps ^= t;
        estb &= not_t;
        for (int p = 0; p < ProjectorCount; ++p) {
          if (InMask(t, p) && !InMask(lamps, p)) slides[p] = SlideForward(slides[p], 1);
        }
        break;
      case CueType::Fade:
        if (cue.Level != 0) {
          lamps |= t;
          estb &= not_t;
        }
        break;
      case CueType::Snap: snap ^= t; break;
      case CueType::Rel: relays ^= t; break;
      case CueType::Tray:
      case CueType::Volt:
      case CueType::Zoom:
        estb &= not_t;
        [[fallthrough]];
      case CueType::Back:
      case CueType::Next: each([&](std::uint8_t& s) { s = SlideAfterCue(s, cue); }); break;
      case CueType::Home:
        lamps &= not_t;
        snap &= not_t;
        relays &= not_t;
        each([](std::uint8_t& s) { s = 0; });
        break;
      case CueType::Estb: estb ^= t; break;
      default: break;
    }
  }

  ControllerMirror& m = link.Mirror;
  for (int p = 0; p < ProjectorCount; ++p) {
    std::string field = HexDigit(p) + Hex(slides[p], 2);
    if (m.SlideNumber[p] != slides[p]) {
      m.SlideNumber[p] = slides[p];
      SendCommand(link, "P" + field);
    } else {
      SendLine(link, "O" + field);
    }
  }
  m.LampMask = lamps;
  SendCommand(link, "R" + Hex(lamps, 4));
  m.SnapMask = snap;
  SendCommand(link, "S" + Hex(snap, 4));
  m.RelayMask = relays;
  SendCommand(link, "M" + Hex(relays, 4));
  m.PulseMask = 0;
  SendCommand(link, "LFFFF");
  m.EstbMask = estb;
  SendCommand(link, "\\" + Hex(estb, 4));
}

void SendTimecodeSetup(ControllerLink& link, std::uint8_t timecode_input,
                       std::uint8_t tc_tolerance) {
  SendCommand(link, "G" + std::string(1, HexDigit(timecode_input + 4u)) + Hex(tc_tolerance, 2));
}

void SendTimecodeOptions(ControllerLink& link, std::uint8_t timecode_input,
                         std::uint8_t tc_tolerance) {
  SendCommand(link, "[" + std::string(1, HexDigit(timecode_input)) + Hex(tc_tolerance, 2));
}

void SendTimecodeStart(ControllerLink& link, std::int32_t show_time) {
  // Show times are 0..1728000 and fit the six digits.
  SendCommand(link, "T" + Hex(static_cast<unsigned>(show_time), 6));
}

void SendTimecodeStop(ControllerLink& link) { SendCommand(link, "TFFFFF"); }

void SendMemoryRequest(ControllerLink& link, std::uint16_t code) {
  SendLine(link, "X" + Hex(code, 4));
}

}  // namespace lumora
