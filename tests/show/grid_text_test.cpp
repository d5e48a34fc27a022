/*
 * Pins the exact text the cue grid shows for given records. Single records go straight to
 * TargetText, ParamText and LevelText; whole tables go through CellText, which is asked by row and
 * column and also needs the neighbouring row for the gap. A table's cue count decides what a row
 * is: rows below it are cues, the row at that index is the entry row, and anything further shows
 * nothing. Padding blanks are part of the expected strings, so an empty cell and a blank one are
 * different results. Each test builds its own tables and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "show/grid_text.h"

namespace lumora {
namespace {

// Time, flags and comment come from BlankCue. The type may lie outside the named ones, as in the
// case that casts 16.
CueRecord Make(CueType type, std::uint16_t target, std::uint8_t param, std::uint8_t level) {
  CueRecord r = BlankCue();
  r.Type = static_cast<std::uint8_t>(type);
  r.Target = target;
  r.Param = param;
  r.Level = level;
  return r;
}

TEST(GridText, TargetParamAndLevelByType) {
  struct Case {
    CueRecord r;
    const char *target, *param, *level;
  };
  // Target bits run from A at bit 0 to P at bit 15, so 0x8005 gives A, C and P. DISS and FADE
  // rates count halves, 3 being 1.5, except that 200 shows as 0.2. VOLT counts tenths, 55 being
  // 5.5, and CTRL shows hexadecimal, 205 being CD.
  const Case cases[] = {
      {Make(CueType::Blank, 0, 0, 0), "", "", ""},
      {Make(CueType::Diss, 1, 200, 0), "A", " 0.2", ""},
      {Make(CueType::Diss, 1, 1, 0), "A", " 0.5", ""},
      {Make(CueType::Altn, 3, 0, 0), "AB", " 0.0", ""},
      {Make(CueType::Fade, 2, 3, 0), "B", " 1.5", "STP"},
      {Make(CueType::Fade, 2, 199, 10), "B", "99.5", "100"},
      {Make(CueType::Puls, 4, 0, 10), "C", " 0.1", " .05"},
      {Make(CueType::Tray, 0x8005, 7, 0), "ACP", " 07", ""},
      {Make(CueType::Back, 1, 80, 0), "A", " 80", ""},
      {Make(CueType::Next, 1, 2, 0), "A", " 02", ""},
      {Make(CueType::Zoom, 1, 99, 0), "A", " 99", ""},
      {Make(CueType::Ctrl, 3, 205, 10), "RC5  ", " CD", " 0A"},
      {Make(CueType::Ctrl, 0, 0, 0), "     ", " 00", " 00"},
      {Make(CueType::Volt, 1, 55, 0), "A", " 5.5", ""},
      {Make(CueType::Rel, 0x7777, 0, 0), "ABCEFGIJKMNO", "", ""},
      {Make(CueType::Unp, 0xFFFF, 9, 9), "ABCDEFGHIJKLMNOP", "", ""},
      {Make(CueType::Snap, 1, 0, 0), "A", "", ""},
      {Make(CueType::Home, 1, 0, 0), "A", "", ""},
      {Make(CueType::Estb, 1, 0, 0), "A", "", ""},
      // Values a file may hold beyond the display tables show nothing.
      {Make(CueType::Ctrl, 4, 1, 1), "", " 01", " 01"},
      {Make(CueType::Fade, 1, 0, 11), "A", " 0.0", ""},
      {Make(CueType::Puls, 1, 11, 255), "A", "", ""},
      {Make(static_cast<CueType>(16), 1, 5, 5), "A", "", ""},
  };
  for (const auto& c : cases) {
    // The braces turn the byte into an int; streamed as it is, it would print as a character.
    EXPECT_EQ(TargetText(c.r), c.target) << int{c.r.Type};
    EXPECT_EQ(ParamText(c.r), c.param) << int{c.r.Type} << " " << int{c.r.Param};
    EXPECT_EQ(LevelText(c.r), c.level) << int{c.r.Type} << " " << int{c.r.Level};
  }
}

// Type 0 shows four blanks, while a type beyond the names shows an empty string.
TEST(GridText, TypeNamesAndBeyond) {
  CueTable t;
  const char* names[] = {"    ", "ALTN", "DISS", "FADE", "PULS", "UNP ", "SNAP", "TRAY", "REL ",
                         "HOME", "CTRL", "BACK", "NEXT", "VOLT", "ZOOM", "ESTB", "",     ""};
  for (int type = 0; type < 18; ++type) {
    t[0] = BlankCue();
    // The last pass uses 255 instead of 17, so both the first value past the names and the largest
    // byte are tried.
    t[0].Type = static_cast<std::uint8_t>(type == 17 ? 255 : type);
    EXPECT_EQ(CellText(t, 0, TypeColumn, false), names[type]) << type;
  }
}

// With a count of 0, row 0 is already the entry row. It shows a time, a blank type, a blank gap
// and a line number although no cue exists.
TEST(GridText, EmptyShowHasOneEntryRow) {
  CueTable t;
  const std::string expected[GridColumnCount] = {
      "", " 0:00.00", "", "    ", "", "", "", "     ", "                    ", "0000", ""};
  for (int col = 0; col < GridColumnCount; ++col) {
    EXPECT_EQ(CellText(t, 0, col, false), expected[col]) << col;
  }
  EXPECT_EQ(CellText(t, 0, TimeColumn, true), "00000.00");
  EXPECT_EQ(CellText(t, 1, TimeColumn, false), "");  // beyond the entry row
  // The column index equals the column count, one past the last valid one, and must give an empty
  // string.
  EXPECT_EQ(CellText(t, 0, GridColumnCount, false), "");
  EXPECT_EQ(CueCountText(0), "[0000]");
  EXPECT_EQ(CueCountText(12), "[0012]");
  EXPECT_EQ(CueCountText(2000), "[2000]");
}

TEST(GridText, GapToTheNextCue) {
  struct Case {
    std::int32_t d;
    const char* text;
  };
  // A gap of 25 ticks is 1 second and 5 ticks of 0.05, hence 01.25. The largest that fits is 1999,
  // or 99.95; at 2000 the stars take over. For -25 both the quotient and the remainder are
  // negative, so the sign appears twice.
  const Case cases[] = {
      {25, "01.25"},   {0, "00.00"},      {1999, "99.95"},
      {2000, "**.**"}, {100000, "**.**"}, {-25, "-01.-25"},  // only out of order
  };
  for (const auto& c : cases) {
    CueTable t;
    t[0] = BlankCue();
    t[0].Time = 1000;
    t[1] = BlankCue();
    t[1].Time = 1000 + c.d;
    t[2] = BlankCue();
    t.SetCueCount(2);
    EXPECT_EQ(CellText(t, 0, GapColumn, false), c.text) << c.d;
    // The row below the last cue is the entry row, not a cue, so there is no gap to measure and
    // the cell holds five blanks.
    EXPECT_EQ(CellText(t, 1, GapColumn, false), "     ");  // last cue
    EXPECT_EQ(CellText(t, 2, GapColumn, false), "     ");  // entry row
  }
}

TEST(GridText, GapOfOutOfRangeTimesIsTheir32BitDifference) {
  // Files may hold any time; the difference is taken in signed 32 bits, so
  // one too large for them wraps around instead of growing.
  struct Case {
    std::int32_t t0, t1;
    const char* text;
  };
  // The third case differs by 2500000000, which wraps to -1794967296. Divided by 20 that is
  // -89748364 with -16 left over, and -16 times 5 gives the -80. The first case leaves no whole
  // seconds, only -1 tick, hence 00.-05.
  const Case cases[] = {
      {INT32_MIN, INT32_MAX, "00.-05"},            // wraps to -1
      {INT32_MAX, INT32_MIN, "00.05"},             // wraps to 1
      {-1000000000, 1500000000, "-89748364.-80"},  // wraps below zero
      {0, INT32_MAX, "**.**"},
      {0, INT32_MIN, "-107374182.-40"},
  };
  for (const auto& c : cases) {
    CueTable t;
    t[0].Time = c.t0;
    t[1].Time = c.t1;
    t.SetCueCount(2);
    EXPECT_EQ(CellText(t, 0, GapColumn, false), c.text) << c.t0 << " " << c.t1;
  }
}

TEST(GridText, MarksLineNumberAndComment) {
  CueTable t;
  CueRecord r = BlankCue();
  r.Flags = WaitMark | RelativeMark | BlockMark;
  // The length of 20 takes in what follows the NUL, so the test can show that neither "world" nor
  // the final x reaches the cell. Byte 0xE4 is the Windows-1252 a umlaut and comes out as two
  // bytes of UTF-8.
  const std::string comment("H\xE4llo\0world        x", 20);  // NUL at position 5
  std::memcpy(r.Comment.data(), comment.data(), 20);
  t[0] = BlankCue();
  t[1] = r;
  t[2] = BlankCue();
  t.SetCueCount(2);
  EXPECT_EQ(CellText(t, 1, WaitMarkColumn, false), "X");
  EXPECT_EQ(CellText(t, 1, RelativeMarkColumn, false), "R");
  EXPECT_EQ(CellText(t, 1, BlockMarkColumn, false), "*");
  EXPECT_EQ(CellText(t, 0, WaitMarkColumn, false), "");
  EXPECT_EQ(CellText(t, 1, CommentColumn, false), "H\xC3\xA4llo");
  EXPECT_EQ(CellText(t, 1, LineNumberColumn, false), "0001");
  EXPECT_EQ(CellText(t, 2, LineNumberColumn, false), "0002");
  // Trailing blanks of a comment without NUL stay.
  std::memcpy(t[0].Comment.data(), "ab                  ", 20);
  EXPECT_EQ(CellText(t, 0, CommentColumn, false), "ab                  ");
}

TEST(GridText, ControlCharactersInACommentShowAsTheirPictures) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* shown;
  };
  // A picture is U+2400 plus the control code, so tab (9) is U+2409; delete has its own at U+2421.
  // The literals are split before "b" because a hexadecimal escape would swallow that letter as a
  // further digit.
  const Case cases[] = {
      {"tab", "a\tb",
       "a\xE2\x90\x89"
       "b"},
      {"line feed and return", "x\r\ny", "x\xE2\x90\x8D\xE2\x90\x8Ay"},
      {"escape sequence", "\x1B[31mred", "\xE2\x90\x9B[31mred"},
      {"first and last C0", "\x01\x1F", "\xE2\x90\x81\xE2\x90\x9F"},
      {"delete", "\x7F!", "\xE2\x90\xA1!"},
      {"beside an umlaut", "\xE4\t", "\xC3\xA4\xE2\x90\x89"},
  };
  for (const Case& c : cases) {
    CueTable t;
    t[0] = BlankCue();
    // Filling with NUL instead of blanks ends the comment right after the bytes of the case, so
    // the expected text needs no padding.
    t[0].Comment.fill('\0');
    std::memcpy(t[0].Comment.data(), c.bytes.data(), c.bytes.size());
    t.SetCueCount(1);
    EXPECT_EQ(CellText(t, 0, CommentColumn, false), c.shown) << c.what;
    // The record keeps its bytes.
    EXPECT_EQ(std::string(t[0].Comment.data(), c.bytes.size()), c.bytes) << c.what;
  }
}

}  // namespace
}  // namespace lumora
