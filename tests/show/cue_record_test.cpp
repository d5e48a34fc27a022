/*
 * Checks the 32-byte form of a cue record, the test for a blank record, and the conversion between
 * a rate's Param byte and tenths of a second. Records are encoded, compared byte by byte and
 * decoded again, so an offset that is wrong in both directions is noticed too.
 */
#include <gtest/gtest.h>

#include "show/cue_record.h"

namespace lumora {
namespace {

TEST(CueRecord, EncodesFieldsLittleEndianAtTheirOffsets) {
  CueRecord r = BlankCue();
  r.Type = 10;
  r.Time = 0x01020304;
  r.Target = 0xA0B0;
  r.Param = 0xCD;
  r.Level = 0x0A;
  r.Flags = BlockMark | RelativeMark;
  r.Comment[0] = 'x';
  r.Comment[19] = 'y';
  r.SortIndex = 0x1234;
  const CueBytes b = EncodeCueRecord(r);
  // Type is at 0, Time at 1 to 4, Target at 5, Param at 7, Level at 8, the two marks together
  // (0x05) at 9, the comment at 10 to 29 and SortIndex at 30.
  const CueBytes expected = {10,  0x04, 0x03, 0x02, 0x01, 0xB0, 0xA0, 0xCD, 0x0A, 0x05, 'x', ' ', ' ', ' ', ' ',  ' ',
                             ' ', ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ', ' ', ' ', 'y', 0x34, 0x12};
  EXPECT_EQ(b, expected);
  EXPECT_EQ(DecodeCueRecord(b.data()), r);
}

TEST(CueRecord, NegativeTimeSurvivesTheBytes) {
  CueRecord r = BlankCue();
  r.Time = -2;
  const CueBytes b = EncodeCueRecord(r);
  // -2 is 0xFFFFFFFE, so its low byte 0xFE comes first and the sign sits in the last byte.
  EXPECT_EQ(b[1], 0xFE);
  EXPECT_EQ(b[4], 0xFF);
  EXPECT_EQ(DecodeCueRecord(b.data()).Time, -2);
}

TEST(CueRecord, BlankIgnoresOnlySortIndex) {
  struct Case {
    const char* what;
    void (*change)(CueRecord&);
    bool blank;
  };
  // A blank comment consists of space characters, so a NUL in it counts as content.
  const Case cases[] = {
      {"untouched", [](CueRecord&) {}, true},
      {"sort index", [](CueRecord& r) { r.SortIndex = 7; }, true},
      {"type", [](CueRecord& r) { r.Type = 1; }, false},
      {"time", [](CueRecord& r) { r.Time = 1; }, false},
      {"target", [](CueRecord& r) { r.Target = 1; }, false},
      {"param", [](CueRecord& r) { r.Param = 1; }, false},
      {"level", [](CueRecord& r) { r.Level = 1; }, false},
      {"flags", [](CueRecord& r) { r.Flags = WaitMark; }, false},
      {"comment", [](CueRecord& r) { r.Comment[19] = 'a'; }, false},
      {"NUL in comment", [](CueRecord& r) { r.Comment[3] = '\0'; }, false},
  };
  for (const auto& c : cases) {
    CueRecord r = BlankCue();
    c.change(r);
    EXPECT_EQ(IsBlankRecord(r), c.blank) << c.what;
  }
}

TEST(RateParam, EveryParamComesBackFromItsTenths) {
  // Getting each Param back also proves that no two of them share the same tenths.
  for (int p = 0; p <= 255; ++p) EXPECT_EQ(RateParamOfTenths(RateTenths(static_cast<std::uint8_t>(p))), p) << p;
  // Tenths that no Param shows: between half seconds, the 100 s that the
  // code 200 does not mean, beyond the byte, below zero.
  for (int tenths : {1, 3, 7, 1000, 1280, -5}) EXPECT_EQ(RateParamOfTenths(tenths), -1) << tenths;
  EXPECT_EQ(RateTenths(RateTwoTenths), 2);
}

}  // namespace
}  // namespace lumora
