// The software controller behind libemuctl: interprets controller commands
// into frame words, keeps the projector image the idle frames repeat, and
// builds the 25-byte data-track frames. The exported C functions of
// libemuctl.so hold one SoftControllerState and call these; tests make as
// many states as they like.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "emuctl/frame_words.h"

namespace lumora {

// Every frame word built by the interpreter leaves the checksum bits 0.

inline constexpr std::size_t FrameQueueSize = 128;
inline constexpr int TrayRing = 81;  // tray positions 0..80
inline constexpr int IdleCycleLength = 13;

// Everything the library remembers. Zero-initialised, which is the state at
// load; the exported library keeps exactly one.
struct SoftControllerState {
  std::array<char, 10> CommandText{};            // the command being interpreted
  std::array<std::uint8_t, 16> TrayPositions{};  // per projector A..P
  std::uint16_t LampState = 0;
  std::uint16_t SnapState = 0;
  std::uint16_t EstbState = 0;
  std::uint16_t PulseState = 0;
  std::uint16_t RelayState = 0;  // relays in frame bit order (see M)
  std::uint8_t NRate = 0;        // 0..199, the free rate set by N
  std::uint16_t NRateCode = 0;   // derived from NRate, at most 100
  std::uint32_t IdleCycle = 0;   // 0..12, next idle frame
  std::array<FrameWord, FrameQueueSize> FrameQueue{};
  std::uint8_t QueueWrite = 0;  // 7-bit ring indices
  std::uint8_t QueueRead = 0;
  std::uint8_t QueueCount = 0;  // 0..128
};

// Fixed tables.
inline constexpr std::array<std::uint8_t, 16> RateDigitTable = {
    0x0,  // digit 0 is never looked up: it selects the free rate
    0x9, 0xA, 0x2, 0xB, 0x3, 0x4, 0x5, 0x9, 0x1, 0xA, 0x2, 0xB, 0x3, 0x4, 0x5};
inline constexpr std::array<std::uint8_t, 34> NRateTable = {0x9, 0xD, 0xA, 0xD, 0x2, 0xD, 0xB, 0xD, 0x3, 0x3, 0xD, 0xD,
                                                            0xC, 0xC, 0xD, 0xD, 0x4, 0x4, 0xD, 0xD, 0xD, 0xD, 0xD, 0xD,
                                                            0xD, 0xD, 0xD, 0xD, 0xD, 0xD, 0xD, 0xD, 0x5, 0x5};
inline constexpr std::array<std::uint8_t, 16> NRateCodeTable = {0, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5, 5, 7, 7, 7, 7};
inline constexpr std::array<std::uint8_t, 4> SymbolTable = {0x00, 0x20, 0x02, 0x22};
inline constexpr std::array<std::uint8_t, 5> FramePreamble = {0x35, 0x55, 0x55, 0x55, 0x55};

// Places a projector mask into a frame word: bit n (projector A+n) goes to
// frame bit 24 - 8 * (n / 4) + n % 4, so A..D fill the low nibble of the
// most significant byte and M..P that of the least significant one.
constexpr FrameWord ProjectorNibbles(std::uint16_t mask) {
  FrameWord w = 0;
  for (int n = 0; n < 16; ++n) {
    if (mask & (1u << n)) w |= FrameWord{1} << (24 - 8 * (n / 4) + n % 4);
  }
  return w;
}

// Back to the state at load.
void ResetSoftController(SoftControllerState& state);

// Interprets one command text (no CR); reads at most its first 10
// characters and stops at the first NUL.
void InterpretCommand(SoftControllerState& state, std::string_view text);

// Frame words of the current state, as the commands and the idle sequence
// send them.
FrameWord PositionFrame(const SoftControllerState& state, int pair);
FrameWord RateAndRelayFrame(const SoftControllerState& state);
FrameWord IdleFrame(const SoftControllerState& state, std::uint32_t cycle);

// Adds a frame to the queue; false (and nothing changes) when 128 wait.
bool QueueFrame(SoftControllerState& state, FrameWord w);

// The word of the next frame to send: the oldest queued one, else the next
// idle frame (advancing the idle sequence). Not yet checksummed.
FrameWord TakeNextFrameWord(SoftControllerState& state);

// Clears bits 4..7 and puts the checksum there: the two nibbles of the byte
// sum of the result add up to a multiple of 16.
FrameWord ApplyChecksum(FrameWord w);

// Preamble and the four bytes of w (most significant first), five symbol
// bytes per byte.
void EncodeFrame(FrameWord w, std::span<std::uint8_t, DataTrackFrameBytes> out);

// TakeNextFrameWord, ApplyChecksum and EncodeFrame: one EMUCTL_GET25.
void NextDataTrackFrame(SoftControllerState& state, std::span<std::uint8_t, DataTrackFrameBytes> out);

}  // namespace lumora
