// The words of the audio data track, written once for the side that makes
// frames (the software controller) and the side that reads them (the frame
// decoder in devices/). A frame word is 32 bits, sent most significant byte
// first; the high nibble of its top byte says what kind of frame it is.
// Bits 4..7 carry the checksum added when the frame is sent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/data_track_frame.h"
#include "base/hex_digits.h"

namespace lumora {

using FrameWord = std::uint32_t;

// What a frame word tells the decoder, by the high nibble of its top byte.
enum class FrameKind : std::uint8_t {
  Toggle = 0x1,      // lamps toggled at a rate (H)
  Dissolve = 0x2,    // lamps toggled, those going dark advance a slide (I)
  Fade = 0x3,        // fade to a level (J)
  Pulse = 0x4,       // start pulsing (K)
  LampState = 0x9,   // lamps exactly as given (R, idle)
  DirectData = 0xB,  // a control telegram (Y)
  StateMask = 0xC,   // SNAP or ESTB state (S, \)
  PulseState = 0xD,  // which outputs pulse (L, idle)
  TrayPositions = 0xE,
  RateAndRelays = 0xF,
};

// The kind's nibble in place, the start of every frame word of that kind.
constexpr FrameWord KindWord(FrameKind kind) { return FrameWord{static_cast<std::uint8_t>(kind)} << 28; }

// The fixed parts of the frames whose kind carries a second marker: the
// lamp state sent by R or repeated by the idle sequence (nibble 3: 9 or A),
// the SNAP or ESTB mask (nibble 3: C or D; nibble 5: E), and the pulse
// state, whose projector nibbles go out inverted.
inline constexpr FrameWord LampStateWord = KindWord(FrameKind::LampState) | 0x00009000u;
inline constexpr FrameWord LampStateRepeatWord = KindWord(FrameKind::LampState) | 0x0000A000u;
inline constexpr std::uint32_t LampStateRepeatMarker = 0xA;
inline constexpr FrameWord SnapStateWord = KindWord(FrameKind::StateMask) | 0x00E0C000u;
inline constexpr FrameWord EstbStateWord = KindWord(FrameKind::StateMask) | 0x00E0D000u;
inline constexpr std::uint32_t EstbStateMarker = 0xD;
inline constexpr FrameWord PulseStateWord = KindWord(FrameKind::PulseState) | 0x00D0D000u;
inline constexpr FrameWord PulseStateInverted = 0x0F0F0F0Fu;
// Tray position frames: byte 3 is this plus the pair's number.
inline constexpr FrameWord TrayPairBase = 0xE0;

// 0..15 for a hex digit of a command in either case, 0 for anything else:
// the software controller takes what is not hex as 0.
constexpr std::uint32_t HexValue(char c) {
  const int d = HexDigitValue(c);
  return d < 0 ? 0u : static_cast<std::uint32_t>(d);
}

}  // namespace lumora
