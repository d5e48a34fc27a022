// Reads the 25-byte data-track frames that Lumora hides in its audio: the
// receiving side of the data track, for tests, tools and the audio decoder
// stand-in. Built from the frame format alone, not from the encoder; the
// two share only the names of the frame words (emuctl/frame_words.h).
//
// A frame is 50 nibbles, each 0x3 (logical 0) or 0x5 (logical 1), read high
// nibble first. Every ten logical bits form one asynchronous character
// (start 0, eight data bits least significant first, stop 1). The first
// character is 0xFF; the other four are the frame word, most significant
// byte first.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "emuctl/frame_words.h"

namespace lumora {

// The fields of a frame word; which ones mean something depends on Kind.
struct FrameContent {
  std::uint8_t KindNibble = 0;  // high nibble of the top byte
  bool KnownKind = false;
  std::uint16_t Projectors = 0;  // bit n = projector A+n
  std::uint8_t Rate = 0;         // rate nibble (toggle, dissolve, fade)
  std::uint8_t Level = 0;        // fade level digit, 0 = stop
  std::uint8_t Dark = 0;         // pulse phase digits
  std::uint8_t Light = 0;
  bool Repeat = false;         // lamp state from the idle sequence
  bool Estb = false;           // state mask: ESTB rather than SNAP
  int Pair = 0;                // tray positions: projectors 2*Pair, 2*Pair+1
  std::array<int, 2> Trays{};  // 0..80, or -1 when the byte is not 1..81
  std::uint8_t RateCode = 0;   // free-rate code
  std::uint16_t Relays = 0;    // bit n = relay A+n
  std::uint8_t Protocol = 0;   // control telegram
  std::uint8_t Data1 = 0;
  std::uint8_t Data2 = 0;
};

struct DecodedFrame {
  FrameWord Word = 0;          // as carried, checksum bits included
  bool SymbolsValid = false;   // every nibble, start, stop bit and the preamble right
  bool ChecksumValid = false;  // the word's checksum holds (judged on Word as read)
  FrameContent Content;
  std::string Description;  // one line for a person
};

// Projector mask from the four low nibbles of a frame word (A..D in the top
// byte, M..P in the bottom one).
std::uint16_t ProjectorsFromNibbles(FrameWord w);

// The byte sum's two nibbles add up to a multiple of 16.
bool FrameChecksumHolds(FrameWord w);

FrameContent InterpretFrameWord(FrameWord w);
std::string DescribeFrameWord(FrameWord w);

// Decodes one frame. Damaged symbols still give a word (a nibble other than
// 0x5 reads as 0) so that a person can see what arrived.
DecodedFrame DecodeFrame(std::span<const std::uint8_t, DataTrackFrameBytes> frame);

}  // namespace lumora
