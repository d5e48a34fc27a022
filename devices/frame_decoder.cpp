/*
 * Turns the 25 bytes of a frame into a four-byte word, its fields and a line of text. DecodeFrame
 * takes the whole path: nibbles to bits, bits to characters, characters to the word, which then
 * goes to FrameChecksumHolds, InterpretFrameWord and DescribeFrameWord. The last two also work on
 * a bare word, and DescribeFrameWord interprets it anew. Damage is reported in flags and in the
 * text and stops nothing, so a caller must check both flags before relying on the content.
 */
#include "devices/frame_decoder.h"

#include <cstdio>

namespace lumora {
namespace {

// Index 0 is the least significant nibble and 7 the most significant, so odd indices are the high
// nibbles of the bytes.
std::uint32_t Nibble(FrameWord w, int index) { return (w >> (4 * index)) & 0xF; }

std::string Letters(std::uint16_t mask) {
  std::string out;
  for (int n = 0; n < 16; ++n) {
    if (mask & (1u << n)) {
      if (!out.empty()) out += ' ';
      out += static_cast<char>('A' + n);
    }
  }
  return out.empty() ? "none" : out;
}

std::string Digit(unsigned v) { return std::string(1, HexDigit(v)); }

// A negative value stands for a tray byte out of range and prints as a question mark.
std::string Tray(int letter, int value) {
  std::string out(1, static_cast<char>('A' + letter));
  if (value < 0) return out + " ?";
  return out + " " + std::to_string(value);
}

}  // namespace

// Only the low nibble of each byte counts, so the kind, rate and level nibbles may hold anything.
// For example 0x01020408 gives bits 0, 5, 10 and 15, mask 0x8421, which is A, F, K and P.
std::uint16_t ProjectorsFromNibbles(FrameWord w) {
  std::uint16_t mask = 0;
  for (int group = 0; group < 4; ++group) {
    // Group 0 (A..D) is the low nibble of the most significant byte.
    const std::uint32_t bits = (w >> (24 - 8 * group)) & 0xF;
    mask = static_cast<std::uint16_t>(mask | bits << (4 * group));
  }
  return mask;
}

// Carries out of the byte sum are dropped. A sum of 0x97 holds, as 9 + 7 = 16; 0x12345678 sums to
// 0x114, kept as 0x14, and fails, as 1 + 4 = 5.
bool FrameChecksumHolds(FrameWord w) {
  const std::uint32_t sum = ((w >> 24) + ((w >> 16) & 0xFF) + ((w >> 8) & 0xFF) + (w & 0xFF)) & 0xFF;
  return ((sum >> 4) + (sum & 0xF)) % 16 == 0;
}

// The top nibble selects the layout, and only the fields of that layout are filled; the others
// keep their defaults. The checksum is not looked at here, so a damaged word is interpreted like
// any other.
FrameContent InterpretFrameWord(FrameWord w) {
  FrameContent c;
  c.KindNibble = static_cast<std::uint8_t>(Nibble(w, 7));
  c.KnownKind = true;
  switch (static_cast<FrameKind>(c.KindNibble)) {
    case FrameKind::Toggle:
    case FrameKind::Dissolve:
      c.Projectors = ProjectorsFromNibbles(w);
      c.Rate = static_cast<std::uint8_t>(Nibble(w, 3));
      break;
    case FrameKind::Fade:
      c.Projectors = ProjectorsFromNibbles(w);
      c.Rate = static_cast<std::uint8_t>(Nibble(w, 3));
      c.Level = static_cast<std::uint8_t>(Nibble(w, 5));
      break;
    case FrameKind::Pulse:
      c.Projectors = ProjectorsFromNibbles(w);
      c.Dark = static_cast<std::uint8_t>(Nibble(w, 3));
      c.Light = static_cast<std::uint8_t>(Nibble(w, 5));
      break;
    case FrameKind::LampState:
      c.Projectors = ProjectorsFromNibbles(w);
      c.Repeat = Nibble(w, 3) == LampStateRepeatMarker;
      break;
    // This kind has no projector mask: the two data values are simply the middle bytes of the
    // word, so 0x34 in the second byte is Data1.
    case FrameKind::DirectData:
      c.Protocol = static_cast<std::uint8_t>(Nibble(w, 6));
      c.Data1 = static_cast<std::uint8_t>(Nibble(w, 5) << 4 | Nibble(w, 4));
      c.Data2 = static_cast<std::uint8_t>(Nibble(w, 3) << 4 | Nibble(w, 2));
      break;
    case FrameKind::StateMask:
      c.Projectors = ProjectorsFromNibbles(w);
      c.Estb = Nibble(w, 3) == EstbStateMarker;
      break;
    case FrameKind::PulseState:
      // The pulse frame inverts the projector nibbles: a 0 marks a pulse.
      c.Projectors = ProjectorsFromNibbles(~w);
      break;
    // Adding 6 modulo 8 turns the pair code into an index from A/B = 0: code 2 gives 0, 7 gives 5,
    // 0 gives 6 and 1 gives 7.
    case FrameKind::TrayPositions: {
      // Pairs A/B..K/L carry 2..7, M/N and O/P 0 and 1.
      c.Pair = static_cast<int>((Nibble(w, 6) + 6) % 8);
      const int first = static_cast<int>((w >> 16) & 0xFF);
      const int second = static_cast<int>((w >> 8) & 0xFF);
      // The byte is one more than the tray, so 1 reads as tray 0 and 81 as tray 80, while 0 and 82
      // give -1.
      c.Trays[0] = first >= 1 && first <= 81 ? first - 1 : -1;
      c.Trays[1] = second >= 1 && second <= 81 ? second - 1 : -1;
      break;
    }
    case FrameKind::RateAndRelays: {
      c.RateCode = static_cast<std::uint8_t>(Nibble(w, 5) << 4 | Nibble(w, 3));
      // Relays travel with the first and third of each group exchanged.
      const std::uint16_t order = ProjectorsFromNibbles(w);
      c.Relays = static_cast<std::uint16_t>((order & 0x2222) | (order & 0x1111) << 2 | (order & 0x4444) >> 2);
      break;
    }
    default: c.KnownKind = false; break;
  }
  return c;
}

std::string DescribeFrameWord(FrameWord w) {
  const FrameContent c = InterpretFrameWord(w);
  const std::string rate = "rate " + Digit(c.Rate);
  switch (static_cast<FrameKind>(c.KindNibble)) {
    case FrameKind::Toggle: return "toggle, " + rate + ": lit " + Letters(c.Projectors);
    case FrameKind::Dissolve: return "dissolve, " + rate + ": lit " + Letters(c.Projectors);
    case FrameKind::Fade:
      if (c.Level == 0) return "fade stop, " + rate + ": " + Letters(c.Projectors);
      // The level digit counts tenths, so 7 prints as 70 %.
      return "fade to " + std::to_string(c.Level * 10) + " %, " + rate + ": " + Letters(c.Projectors);
    case FrameKind::Pulse:
      return "pulse, dark " + Digit(c.Dark) + " light " + Digit(c.Light) + ": " + Letters(c.Projectors);
    case FrameKind::LampState:
      return std::string(c.Repeat ? "lamp state (repeat)" : "lamp state") + ": lit " + Letters(c.Projectors);
    case FrameKind::DirectData: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "control telegram: protocol %u, data %02X %02X", static_cast<unsigned>(c.Protocol),
                    static_cast<unsigned>(c.Data1), static_cast<unsigned>(c.Data2));
      return buf;
    }
    case FrameKind::StateMask: return std::string(c.Estb ? "ESTB state: " : "snap state: ") + Letters(c.Projectors);
    case FrameKind::PulseState: return "pulse state: pulsing " + Letters(c.Projectors);
    case FrameKind::TrayPositions:
      // Pair 5 names letters 10 and 11, K and L.
      return "tray positions: " + Tray(2 * c.Pair, c.Trays[0]) + ", " + Tray(2 * c.Pair + 1, c.Trays[1]);
    case FrameKind::RateAndRelays: return "rate code " + std::to_string(c.RateCode) + ", relays " + Letters(c.Relays);
    default: return "unknown kind " + Digit(c.KindNibble);
  }
}

DecodedFrame DecodeFrame(std::span<const std::uint8_t, DataTrackFrameBytes> frame) {
  DecodedFrame d;
  bool symbols_ok = true;
  std::array<int, 2 * DataTrackFrameBytes> bits{};
  for (std::size_t i = 0; i < frame.size(); ++i) {
    const int nibbles[2] = {frame[i] >> 4, frame[i] & 0xF};
    for (int j = 0; j < 2; ++j) {
      if (nibbles[j] != 0x3 && nibbles[j] != 0x5) symbols_ok = false;
      // Any nibble but 0x5 becomes 0, which keeps the later bits in their places after damage.
      bits[2 * i + j] = nibbles[j] == 0x5 ? 1 : 0;
    }
  }
  std::array<std::uint32_t, 5> chars{};
  for (int ch = 0; ch < 5; ++ch) {
    const int* b = &bits[10 * ch];
    if (b[0] != 0 || b[9] != 1) symbols_ok = false;
    std::uint32_t v = 0;
    // The first data bit to arrive is the lowest. The bytes 35 33 33 33 35 give the bits 0 1 0 0 0
    // 0 0 0 0 1, hence start 0, value 0x01 and stop 1.
    for (int k = 0; k < 8; ++k) v |= static_cast<std::uint32_t>(b[1 + k]) << k;
    chars[ch] = v;
  }
  if (chars[0] != 0xFF) symbols_ok = false;
  // The preamble character is checked above but is no part of the word.
  d.Word = chars[1] << 24 | chars[2] << 16 | chars[3] << 8 | chars[4];
  d.SymbolsValid = symbols_ok;
  d.ChecksumValid = FrameChecksumHolds(d.Word);
  d.Content = InterpretFrameWord(d.Word);
  d.Description = DescribeFrameWord(d.Word);
  if (!d.SymbolsValid) d.Description += " [damaged symbols]";
  if (!d.ChecksumValid) d.Description += " [bad checksum]";
  return d;
}

}  // namespace lumora
