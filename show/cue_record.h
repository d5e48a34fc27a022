// One cue of a show: the 32-byte record that the cue table holds and the
// show file stores. In memory the fields are ordinary members; the file
// bytes come only from EncodeCueRecord / DecodeCueRecord, which spell out
// the little-endian layout instead of relying on how the compiler packs.
#pragma once

#include <array>
#include <cstdint>

namespace lumora {

// The command of a cue; the numbers are the file's Type byte.
enum class CueType : std::uint8_t {
  Blank = 0,
  Altn = 1,
  Diss = 2,
  Fade = 3,
  Puls = 4,
  Unp = 5,
  Snap = 6,
  Tray = 7,
  Rel = 8,
  Home = 9,
  Ctrl = 10,
  Back = 11,
  Next = 12,
  Volt = 13,
  Zoom = 14,
  Estb = 15,
};

// ALTN, DISS and FADE take a rate in Param: half seconds, 0..199 for 0.0 to
// 99.5 s, and RateTwoTenths for 0.2 s.
inline constexpr std::uint8_t RateTwoTenths = 200;
constexpr bool IsRateType(CueType t) { return t == CueType::Altn || t == CueType::Diss || t == CueType::Fade; }
// A rate Param in tenths of a second.
constexpr std::uint16_t RateTenths(std::uint8_t param) {
  return param == RateTwoTenths ? 2 : static_cast<std::uint16_t>(param * 5);
}
// The Param whose RateTenths is tenths; -1 when there is none.
constexpr int RateParamOfTenths(int tenths) {
  if (tenths == RateTenths(RateTwoTenths)) return RateTwoTenths;
  if (tenths < 0 || tenths % 5 != 0 || tenths / 5 > 255 || tenths / 5 == RateTwoTenths) return -1;
  return tenths / 5;
}

// Bits of CueRecord::Flags.
inline constexpr std::uint8_t BlockMark = 0x01;
inline constexpr std::uint8_t WaitMark = 0x02;
inline constexpr std::uint8_t RelativeMark = 0x04;

inline constexpr std::size_t CueRecordSize = 32;
inline constexpr std::size_t CommentLength = 20;

struct CueRecord {
  std::uint8_t Type = 0;     // a CueType value; files may hold anything
  std::int32_t Time = 0;     // ShowTime, 1/20 s steps
  std::uint16_t Target = 0;  // projector/relay mask, or CTRL protocol
  std::uint8_t Param = 0;
  std::uint8_t Level = 0;
  std::uint8_t Flags = 0;                     // BlockMark | WaitMark | RelativeMark
  std::array<char, CommentLength> Comment{};  // Windows-1252, blank padded
  std::uint16_t SortIndex = 0;                // scratch of SortCues

  CueType type() const { return static_cast<CueType>(Type); }
  bool has(std::uint8_t mark) const { return (Flags & mark) != 0; }
  bool operator==(const CueRecord&) const = default;
};

// Type 0, every number 0, comment of 20 blanks.
CueRecord BlankCue();

// True when the record equals BlankCue in every field but SortIndex.
bool IsBlankRecord(const CueRecord& r);

using CueBytes = std::array<std::uint8_t, CueRecordSize>;

// The 32 file bytes of a record (comment copied as it is, no conversion).
CueBytes EncodeCueRecord(const CueRecord& r);
CueRecord DecodeCueRecord(const std::uint8_t* bytes);  // reads 32 bytes

}  // namespace lumora
