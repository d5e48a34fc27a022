/*
 * Turns controller command texts into changes of a SoftControllerState and into 32-bit frame
 * words, then hands those words out as symbol-encoded frames. InterpretCommand cuts a text into
 * fields, updates the state and queues at most one word. NextDataTrackFrame takes the oldest
 * queued word, or builds an idle one from the current state when the queue is empty, and only then
 * adds the checksum and the symbols. Both sides share the ring in the state, so a command's effect
 * on later idle frames does not depend on its own word getting into the queue.
 */
#include "emuctl/soft_controller.h"

namespace lumora {
namespace {

// The fields of a command by 1-based character position.
struct Fields {
  char Letter;
  std::uint32_t P;     // projector, position 2
  std::uint32_t V;     // tray position, positions 3-4
  std::uint16_t Mask;  // projector mask, positions 2-5
  std::uint32_t B;     // byte, positions 2-3
  std::uint32_t D6;
  // Position 7: the level of J, the light value of K.
  std::uint32_t D7;
};

// Decodes every layout at once, though the layouts overlap and a command uses only its own: "P150"
// gives P 1 and V 80, but also Mask 0x1500 and B 0x15.
Fields Extract(const std::array<char, 10>& t) {
  Fields f{};
  f.Letter = t[0];
  f.P = HexValue(t[1]);
  f.V = HexValue(t[2]) * 16 + HexValue(t[3]);
  f.Mask =
      static_cast<std::uint16_t>(HexValue(t[1]) * 4096 + HexValue(t[2]) * 256 + HexValue(t[3]) * 16 + HexValue(t[4]));
  f.B = HexValue(t[1]) * 16 + HexValue(t[2]);
  f.D6 = HexValue(t[5]);
  f.D7 = HexValue(t[6]);
  return f;
}

// Rate nibble of H, I and J: an explicit digit, else the free rate of N.
std::uint32_t RateNibble(const SoftControllerState& s, std::uint32_t d6) {
  if (d6 != 0) return RateDigitTable[d6];
  // NRateTable ends at 33 while N accepts up to 199, so this test also keeps the index in range.
  if (s.NRate > 33) return 0xD;
  return NRateTable[s.NRate];
}

// Relays travel with the first and third of each group of four exchanged;
// the fourth relay of a group does not exist and is dropped.
std::uint16_t RelayFrameOrder(std::uint16_t mask) {
  // Mask 0x000F becomes 0x0007, and 0x0001 alone becomes 0x0004.
  return static_cast<std::uint16_t>((mask & 0x2222) + ((mask & 0x4444) >> 2) + ((mask & 0x1111) << 2));
}

}  // namespace

void ResetSoftController(SoftControllerState& state) { state = SoftControllerState{}; }

// Pair 0 is projectors A and B and goes out as number 2; pairs 6 and 7 wrap to 0 and 1. Positions
// are sent as 1..81, and the modulo folds stored values above 80, which O and P can set. With A at
// 80 and B at 0 the word is 0xE2510100.
FrameWord PositionFrame(const SoftControllerState& s, int pair) {
  const FrameWord b3 = TrayPairBase + static_cast<FrameWord>((pair + 2) % 8);
  const FrameWord b2 = s.TrayPositions[2 * pair] % TrayRing + 1;
  const FrameWord b1 = s.TrayPositions[2 * pair + 1] % TrayRing + 1;
  return (b3 << 24) | (b2 << 16) | (b1 << 8);
}

// The rate code is split over bits 20..23 and 12..15 because the relays fill the low nibble of
// each byte. Code 100 (0x64) without relays gives 0xF0604000.
FrameWord RateAndRelayFrame(const SoftControllerState& s) {
  return KindWord(FrameKind::RateAndRelays) + (FrameWord{s.NRateCode} & 0xF0) * (1u << 16) +
         (FrameWord{s.NRateCode} & 0x0F) * (1u << 12) + ProjectorNibbles(s.RelayState);
}

namespace {
// The XOR touches only the projector nibbles, so a set bit means an output that does not pulse:
// with none pulsing the word is 0xDFDFDF0F.
FrameWord PulseClearFrame(const SoftControllerState& s) {
  return (PulseStateWord + ProjectorNibbles(s.PulseState)) ^ PulseStateInverted;
}
}  // namespace

FrameWord IdleFrame(const SoftControllerState& s, std::uint32_t cycle) {
  if (cycle <= 7) return PositionFrame(s, static_cast<int>(cycle));
  switch (cycle) {
    case 8: return SnapStateWord + ProjectorNibbles(s.SnapState);
    case 9: return RateAndRelayFrame(s);
    case 10:
    case 11: return LampStateRepeatWord + ProjectorNibbles(s.LampState);
    default: return PulseClearFrame(s);
  }
}

bool QueueFrame(SoftControllerState& s, FrameWord w) {
  // A full ring keeps what it has: overwriting would lose the oldest frame
  // and leave the count behind the indices.
  if (s.QueueCount >= FrameQueueSize) return false;
  s.FrameQueue[s.QueueWrite] = w;
  s.QueueWrite = static_cast<std::uint8_t>((s.QueueWrite + 1) % FrameQueueSize);
  s.QueueCount = static_cast<std::uint8_t>(s.QueueCount + 1);
  return true;
}

void InterpretCommand(SoftControllerState& s, std::string_view text) {
  // Clearing first makes missing fields read as 0 instead of digits left over from the previous
  // command.
  s.CommandText.fill('\0');
  for (std::size_t i = 0; i < text.size() && i < s.CommandText.size() && text[i] != '\0'; ++i) {
    s.CommandText[i] = text[i];
  }
  const Fields f = Extract(s.CommandText);
  FrameWord w = 0;
  switch (f.Letter) {
    case 'O': s.TrayPositions[f.P] = static_cast<std::uint8_t>(f.V); break;
    case 'P':
      s.TrayPositions[f.P] = static_cast<std::uint8_t>(f.V);
      w = PositionFrame(s, static_cast<int>(f.P / 2));
      break;
    case 'R':
      s.LampState = f.Mask;
      w = LampStateWord + ProjectorNibbles(s.LampState);
      break;
    case 'S':
      s.SnapState = f.Mask;
      w = SnapStateWord + ProjectorNibbles(s.SnapState);
      break;
    case '\\':
      s.EstbState = f.Mask;
      w = EstbStateWord + ProjectorNibbles(s.EstbState);
      break;
    case 'L':
      s.PulseState = static_cast<std::uint16_t>(s.PulseState & ~f.Mask);
      w = PulseClearFrame(s);
      break;
    case 'K': {
      std::uint32_t dark = f.D6;
      std::uint32_t light = f.D7;
      // The default applies only when both values are 0; a single 0 is sent as it is.
      if (dark == 0 && light == 0) dark = light = 10;
      s.PulseState = static_cast<std::uint16_t>(s.PulseState | f.Mask);
      w = KindWord(FrameKind::Pulse) + light * (1u << 20) + dark * (1u << 12) + ProjectorNibbles(f.Mask);
      break;
    }
    case 'H':
      s.LampState = static_cast<std::uint16_t>(s.LampState ^ f.Mask);
      w = KindWord(FrameKind::Toggle) + RateNibble(s, f.D6) * (1u << 12) + ProjectorNibbles(s.LampState);
      break;
    case 'I': {
      // Must be taken before the toggle: these are the lamps now lit that will go dark, and only
      // their trays advance, with 80 wrapping to 0.
      const std::uint16_t changed = s.LampState & f.Mask;
      s.LampState = static_cast<std::uint16_t>(s.LampState ^ f.Mask);
      for (int n = 0; n < 16; ++n) {
        if (changed & (1u << n)) {
          s.TrayPositions[n] = static_cast<std::uint8_t>((s.TrayPositions[n] + 1) % TrayRing);
        }
      }
      w = KindWord(FrameKind::Dissolve) + RateNibble(s, f.D6) * (1u << 12) + ProjectorNibbles(s.LampState);
      break;
    }
    case 'J':
      // Level 0 leaves LampState as it was. The frame carries the command's mask, not the whole
      // lamp state.
      if (f.D7 != 0) s.LampState = static_cast<std::uint16_t>(s.LampState | f.Mask);
      w = KindWord(FrameKind::Fade) + f.D7 * (1u << 20) + RateNibble(s, f.D6) * (1u << 12) + ProjectorNibbles(f.Mask);
      break;
    case 'N':
      s.NRate = static_cast<std::uint8_t>(f.B >= 200 ? 0 : f.B);
      // Rates from 16 up are computed, so 16 gives 9 and 199 gives 100; lower ones come from the
      // table.
      s.NRateCode = s.NRate > 15 ? static_cast<std::uint16_t>(s.NRate / 2 + 1) : NRateCodeTable[s.NRate];
      w = RateAndRelayFrame(s);
      break;
    case 'M':
      s.RelayState = RelayFrameOrder(f.Mask);
      w = RateAndRelayFrame(s);
      break;
    // The five digits follow the kind nibble directly: "Y12345" gives 0xB1234500.
    case 'Y': w = KindWord(FrameKind::DirectData) + FrameWord{f.Mask} * (1u << 12) + f.D6 * (1u << 8); break;
    default: break;
  }
  // Each kind nibble is nonzero, so 0 can only mean that the command makes no frame.
  if (w != 0) QueueFrame(s, w);
}

FrameWord TakeNextFrameWord(SoftControllerState& s) {
  if (s.QueueCount > 0) {
    const FrameWord w = s.FrameQueue[s.QueueRead];
    s.QueueRead = static_cast<std::uint8_t>((s.QueueRead + 1) % FrameQueueSize);
    s.QueueCount = static_cast<std::uint8_t>(s.QueueCount - 1);
    return w;
  }
  // Queued words delay the idle sequence but never skip a part of it, since IdleCycle moves only
  // here.
  const FrameWord w = IdleFrame(s, s.IdleCycle);
  s.IdleCycle = (s.IdleCycle + 1) % IdleCycleLength;
  return w;
}

// For 0x11003000 the byte sum is 0x41, its nibbles add up to 5, and the checksum is 11. The result
// 0x110030B0 sums to 0xF1, whose nibbles give 16. The outer modulo turns a checksum of 16 into 0,
// which keeps it within its nibble.
FrameWord ApplyChecksum(FrameWord w) {
  w &= ~FrameWord{0xF0};
  const std::uint32_t sum = ((w >> 24) + (w >> 16) + (w >> 8) + w) & 0xFF;
  const std::uint32_t c = (16 - (sum % 16 + sum / 16) % 16) % 16;
  return w | (c << 4);
}

void EncodeFrame(FrameWord w, std::span<std::uint8_t, DataTrackFrameBytes> out) {
  for (std::size_t i = 0; i < FramePreamble.size(); ++i) out[i] = FramePreamble[i];
  for (int k = 0; k < 4; ++k) {
    // Bits leave least significant first between a start and a stop bit, so 0x11 becomes 35 33 35
    // 33 35 in hex.
    const std::uint32_t v = (w >> (24 - 8 * k)) & 0xFF;
    const auto bit = [v](int b) { return (v >> b) & 1u; };
    std::uint8_t* g = out.data() + 5 + 5 * k;
    // Each symbol byte carries two bits: the lower index selects 0x20, the
    // upper 0x02. The first pairs the start bit (always 0) with b0; the last
    // pairs b7 with the stop bit, which the base 0x35 supplies.
    g[0] = static_cast<std::uint8_t>(0x33 + SymbolTable[bit(0) << 1]);
    g[1] = static_cast<std::uint8_t>(0x33 + SymbolTable[bit(1) | bit(2) << 1]);
    g[2] = static_cast<std::uint8_t>(0x33 + SymbolTable[bit(3) | bit(4) << 1]);
    g[3] = static_cast<std::uint8_t>(0x33 + SymbolTable[bit(5) | bit(6) << 1]);
    g[4] = static_cast<std::uint8_t>(0x35 + SymbolTable[bit(7)]);
  }
}

void NextDataTrackFrame(SoftControllerState& state, std::span<std::uint8_t, DataTrackFrameBytes> out) {
  EncodeFrame(ApplyChecksum(TakeNextFrameWord(state)), out);
}

}  // namespace lumora
