/*
 * Builds blank cues, recognises them, and converts records to and from their 32 file bytes.
 * Decoding checks no values, so an unknown Type or an out-of-range Time passes through and encodes
 * back to the same bytes.
 */
#include "show/cue_record.h"

namespace lumora {

CueRecord BlankCue() {
  CueRecord r;
  // A default record holds zero bytes here, which IsBlankRecord would not accept as blank.
  r.Comment.fill(' ');
  return r;
}

bool IsBlankRecord(const CueRecord& r) {
  if (r.Type != 0 || r.Time != 0 || r.Target != 0 || r.Param != 0 || r.Level != 0 || r.Flags != 0) {
    return false;
  }
  for (char c : r.Comment) {
    if (c != ' ') return false;
  }
  return true;
}

CueBytes EncodeCueRecord(const CueRecord& r) {
  CueBytes b{};
  // Going through unsigned stores negative times in two's complement: 1200 becomes B0 04 00 00,
  // and -2 becomes FE FF FF FF.
  const auto time = static_cast<std::uint32_t>(r.Time);
  b[0] = r.Type;
  b[1] = static_cast<std::uint8_t>(time);
  b[2] = static_cast<std::uint8_t>(time >> 8);
  b[3] = static_cast<std::uint8_t>(time >> 16);
  b[4] = static_cast<std::uint8_t>(time >> 24);
  b[5] = static_cast<std::uint8_t>(r.Target);
  b[6] = static_cast<std::uint8_t>(r.Target >> 8);
  b[7] = r.Param;
  b[8] = r.Level;
  b[9] = r.Flags;
  for (std::size_t i = 0; i < CommentLength; ++i) {
    b[10 + i] = static_cast<std::uint8_t>(r.Comment[i]);
  }
  b[30] = static_cast<std::uint8_t>(r.SortIndex);
  b[31] = static_cast<std::uint8_t>(r.SortIndex >> 8);
  return b;
}

CueRecord DecodeCueRecord(const std::uint8_t* b) {
  CueRecord r;
  r.Type = b[0];
  // Widened to unsigned first, so that shifting the top byte by 24 cannot run into a sign bit.
  const std::uint32_t time =
      std::uint32_t{b[1]} | (std::uint32_t{b[2]} << 8) | (std::uint32_t{b[3]} << 16) | (std::uint32_t{b[4]} << 24);
  r.Time = static_cast<std::int32_t>(time);
  r.Target = static_cast<std::uint16_t>(b[5] | (b[6] << 8));
  r.Param = b[7];
  r.Level = b[8];
  r.Flags = b[9];
  for (std::size_t i = 0; i < CommentLength; ++i) {
    r.Comment[i] = static_cast<char>(b[10 + i]);
  }
  r.SortIndex = static_cast<std::uint16_t>(b[30] | (b[31] << 8));
  return r;
}

}  // namespace lumora
