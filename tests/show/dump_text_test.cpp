// The dump text read back: every value a cell shows comes back exactly, in
// both time forms; what no cell shows comes back as the documented
// substitute; text that is no dump fails at its first bad line.
#include "show/dump_text.h"

#include <gtest/gtest.h>

#include <random>

#include "show/grid_text.h"
#include "show/show_time.h"

namespace lumora {
namespace {

// A record holding only values that its type's cells show.
CueRecord RandomShownCue(std::mt19937& rng, ShowTime time) {
  // Gives 0 to n - 1, so pick(11) reaches 10 and pick(256) covers a whole byte. The value n must
  // be above 0, because it is the divisor.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  CueRecord r = BlankCue();
  // Stays at 0 to 15, because a type of 16 or more has no name in its cell and reads back as 0.
  r.Type = static_cast<std::uint8_t>(pick(16));
  r.Time = time;
  // Three bits, one each for the wait, relative and block marks, in all eight combinations.
  r.Flags = static_cast<std::uint8_t>(pick(8));
  // Each case fills only what the type's cells show and leaves the rest as BlankCue set it. The
  // round trip compares whole records, so a random value in a hidden field would come back as its
  // substitute and fail the test.
  switch (r.type()) {
    case CueType::Ctrl:
      // For CTRL the target is a protocol number from 0 to 3, not a set of letters. A larger one
      // shows as an empty cell and is read as 0.
      r.Target = static_cast<std::uint16_t>(pick(4));
      r.Param = static_cast<std::uint8_t>(pick(256));
      r.Level = static_cast<std::uint8_t>(pick(256));
      break;
    case CueType::Altn:
    case CueType::Diss:
    case CueType::Fade:
      r.Target = static_cast<std::uint16_t>(pick(65536));
      r.Param = static_cast<std::uint8_t>(pick(256));
      // Only FADE gets a level here, since ALTN and DISS show none. Levels 0 to 10 have names; 11
      // already shows nothing.
      if (r.type() == CueType::Fade) r.Level = static_cast<std::uint8_t>(pick(11));
      break;
    case CueType::Puls:
      r.Target = static_cast<std::uint16_t>(pick(65536));
      r.Param = static_cast<std::uint8_t>(pick(11));
      r.Level = static_cast<std::uint8_t>(pick(11));
      break;
    case CueType::Tray:
    case CueType::Back:
    case CueType::Next:
    case CueType::Zoom:
    case CueType::Volt:
      r.Target = static_cast<std::uint16_t>(pick(65536));
      r.Param = static_cast<std::uint8_t>(pick(256));
      break;
    default: r.Target = static_cast<std::uint16_t>(pick(65536)); break;
  }
  // Printable Windows-1252 and control characters, never a NUL; blank
  // padding as the grid leaves it.
  const int length = pick(21);
  // The length runs from 0 to 20, the full size of the comment. What the loop does not reach keeps
  // the blanks from BlankCue.
  for (int i = 0; i < length; ++i) {
    int c = 1 + pick(255);
    if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) c = 'x';  // undefined in Windows-1252
    r.Comment[i] = static_cast<char>(c);
  }
  return r;
}

// Each round dumps a random table and reads the text back, once per time form. The fixed seed
// makes a failing round repeatable.
TEST(DumpText, EveryShownValueComesBackInBothTimeForms) {
  std::mt19937 rng(20261226);
  for (int round = 0; round < 40; ++round) {
    CueTable table;
    const int n = 1 + static_cast<int>(rng() % 60);
    ShowTime t = 0;
    for (int i = 0; i < n; ++i) {
      // Times never fall. Even rounds step by at most 199 ticks, which at 20 ticks a second is
      // 9.95 seconds; odd rounds step by up to 39999, so gaps too long for their cell occur as
      // well.
      t += static_cast<ShowTime>(rng() % (round % 2 ? 40000 : 200));
      table[i] = RandomShownCue(rng, t);
    }
    // The row after the last cue is the entry row. It is dumped too, and the reader expects it to
    // be blank ahead of the count line.
    table[n] = BlankCue();
    table.SetCueCount(static_cast<std::uint16_t>(n));
    for (bool seconds : {false, true}) {
      const std::string text = DumpShow(table, seconds);
      const DumpReadResult read = ReadDumpText(text);
      ASSERT_TRUE(read.Ok()) << DumpReadErrorText(read, text, UiLanguage::English);
      EXPECT_TRUE(read.WholeShow);
      // Has to be an ASSERT, because the loop below indexes read.Cues up to n - 1.
      ASSERT_EQ(read.Cues.size(), static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(read.Cues[i], table[i]) << "round " << round << " row " << i << ": "
                                          << DumpRows(table, i, i, seconds);
      }
    }
  }
}

// Each case sends one cue through dump and read. The expected record equals the input except for
// the part no cell can carry, so a substitute that disturbed a neighbouring field would fail too.
TEST(DumpText, WhatNoCellShowsComesBackAsItsSubstitute) {
  struct Case {
    const char* what;
    CueRecord in;
    CueRecord out;
  };
  // Time 100 is 5.00 seconds. Flags, comment and sort number stay as BlankCue leaves them.
  auto cue = [](std::uint8_t type, std::uint16_t target, std::uint8_t param, std::uint8_t level) {
    CueRecord r = BlankCue();
    r.Type = type, r.Time = 100, r.Target = target, r.Param = param, r.Level = level;
    return r;
  };
  CueRecord nulComment = cue(1, 1, 0, 0);
  // The explicit count carries the copy past the NUL. Only "ab" is shown, so the reader gets two
  // letters and pads with blanks, which is what cutComment holds.
  std::copy_n("ab\0cd", 5, nulComment.Comment.begin());
  CueRecord cutComment = cue(1, 1, 0, 0);
  std::copy_n("ab", 2, cutComment.Comment.begin());
  CueRecord sorted = cue(1, 1, 0, 0);
  sorted.SortIndex = 0x1234;
  // A substitute replaces just the field concerned: type 16 becomes 0 but keeps target 3, and PULS
  // loses 11 and 30 separately because each lies beyond its own table of names.
  const Case cases[] = {
      {"type above 15", cue(16, 3, 0, 0), cue(0, 3, 0, 0)},
      {"level of a type that shows none", cue(7, 1, 4, 9), cue(7, 1, 4, 0)},
      {"parameter of a type that shows none", cue(9, 1, 4, 0), cue(9, 1, 0, 0)},
      {"fade level beyond the names", cue(3, 1, 4, 12), cue(3, 1, 4, 0)},
      {"pulse length beyond the names", cue(4, 1, 11, 30), cue(4, 1, 0, 0)},
      {"CTRL protocol above 3", cue(10, 9, 0x41, 0x20), cue(10, 0, 0x41, 0x20)},
      {"comment after a NUL", nulComment, cutComment},
      {"sort number", sorted, cue(1, 1, 0, 0)},
  };
  for (const Case& c : cases) {
    CueTable table;
    table[0] = c.in;
    table[1] = BlankCue();
    table.SetCueCount(1);
    const std::string text = DumpShow(table, false);
    const DumpReadResult read = ReadDumpText(text);
    ASSERT_TRUE(read.Ok()) << c.what << ": " << DumpReadErrorText(read, text, UiLanguage::English);
    ASSERT_EQ(read.Cues.size(), 1u) << c.what;
    EXPECT_EQ(read.Cues[0], c.out) << c.what;
  }
}

TEST(DumpText, TextFromASpreadsheetOrAnEditorIsRead) {
  // CR LF, trimmed blanks, dropped empty fields at the end, lower case,
  // rows without a count line (as the clipboard carries them).
  const std::string text =
      "x\t 0:01.50\t\taltn\tba\t 2.5\r\n"
      "\t12.05\tr\tFADE\tC\t0.5\t50\t\tnew comment\t0007\t*\r\n"
      "\t 1:00.00\t\tCTRL\tASCII\t41\t0d\r\n"
      "\r\n";
  const DumpReadResult read = ReadDumpText(text);
  ASSERT_TRUE(read.Ok()) << DumpReadErrorText(read, text, UiLanguage::English);
  EXPECT_FALSE(read.WholeShow);
  ASSERT_EQ(read.Cues.size(), 3u);
  EXPECT_EQ(read.Cues[0].Type, 1);
  // Times are counted in twentieths of a second: 1.50 seconds are 30 ticks, and 12.05 in the next
  // row, written in the seconds form, are 241. Both forms may stand in one text.
  EXPECT_EQ(read.Cues[0].Time, 30);
  // The letters may come in any order and case: "ba" sets bit 0 for A and bit 1 for B.
  EXPECT_EQ(read.Cues[0].Target, 0x0003);
  EXPECT_EQ(read.Cues[0].Param, 5);
  EXPECT_EQ(read.Cues[0].Flags, WaitMark);
  EXPECT_EQ(read.Cues[1].Time, 241);
  // FADE counts its rate in halves, so 0.5 is 1, and its level in tenths of full, so 50 is 5. The
  // line number 0007 in this second row is no error; the position in the text decides.
  EXPECT_EQ(read.Cues[1].Param, 1);
  EXPECT_EQ(read.Cues[1].Level, 5);
  EXPECT_EQ(read.Cues[1].Flags, RelativeMark | BlockMark);
  EXPECT_EQ(std::string(read.Cues[1].Comment.data(), 20), "new comment         ");
  // For CTRL the target cell names a protocol, and ASCII is number 1. The two cells after it are
  // hexadecimal, in either case.
  EXPECT_EQ(read.Cues[2].Target, 1);
  EXPECT_EQ(read.Cues[2].Param, 0x41);
  EXPECT_EQ(read.Cues[2].Level, 0x0D);
}

TEST(DumpText, TextThatIsNoDumpFailsAtItsFirstBadLine) {
  const std::string good = "\t 0:01.00\t\tALTN\tA\t 1.0\n";
  struct Case {
    std::string text;
    DumpReadError error;
    int line;
  };
  const Case cases[] = {
      {"", DumpReadError::Empty, 1},
      {"\n \n", DumpReadError::Empty, 1},
      {good + "Dear diary,\n", DumpReadError::BadWaitMark, 2},
      {good + "\tDear diary,\n", DumpReadError::Time, 2},
      {good + "\t 0:01.00\t\tALTN\tA\t 1.0\t\t\t\t\t\t\n", DumpReadError::FieldCount, 2},
      {"Y\t 0:01.00\t\tALTN\tA\n", DumpReadError::BadWaitMark, 1},
      {"\t 0:61.00\t\tALTN\tA\n", DumpReadError::Time, 1},
      {"\t 0:01.0\t\tALTN\tA\n", DumpReadError::Time, 1},
      {"\t-5.00\t\tALTN\tA\n", DumpReadError::Time, 1},
      {"\t 0:01.00\tQ\tALTN\tA\n", DumpReadError::BadRelativeMark, 1},
      {good + good + "\t 0:01.00\t\tALTX\tA\n", DumpReadError::Type, 3},
      {"\t 0:01.00\t\tALTN\tAQ\n", DumpReadError::Target, 1},
      {"\t 0:01.00\t\tCTRL\tMIDI\n", DumpReadError::Target, 1},
      {"\t 0:01.00\t\tALTN\tA\t 0.3\n", DumpReadError::Param, 1},   // no rate shows 0.3
      {"\t 0:01.00\t\tALTN\tA\t100.0\n", DumpReadError::Param, 1},  // 200 shows as 0.2
      {"\t 0:01.00\t\tTRAY\tA\t256\n", DumpReadError::Param, 1},
      {"\t 0:01.00\t\tHOME\tA\t 05\n", DumpReadError::Param, 1},
      {"\t 0:01.00\t\tFADE\tA\t 1.0\t 55\n", DumpReadError::Level, 1},
      {"\t 0:01.00\t\tALTN\tA\t 1.0\tSTP\n", DumpReadError::Level, 1},
      {"\t 0:01.00\t\tALTN\tA\t 1.0\t\t\tthis comment is far too long\n", DumpReadError::Comment, 1},
      {"\t 0:01.00\t\tALTN\tA\t 1.0\t\t\t\t0000\t+\n", DumpReadError::BadBlockMark, 1},
      {std::string("\t 0:01.00\t\tHOME\tA\t\t\t00.50\t fade\0ra\n", 35), DumpReadError::Comment, 1},
      {good + good + "[0001]\n", DumpReadError::EntryRow, 2},
      {good + "\t 0:00.00\t\t    \t\t\t\t     \t\t0001\t\n[0002]\n", DumpReadError::CountMismatch, 3},
  };
  for (const Case& c : cases) {
    const DumpReadResult read = ReadDumpText(c.text);
    EXPECT_EQ(read.Error, c.error) << c.text;
    EXPECT_EQ(read.ErrorLine, c.line) << c.text;
    // Cues read before the bad line must not be left in the result, so a caller cannot take over
    // half a text.
    EXPECT_TRUE(read.Cues.empty()) << c.text;
  }
}

TEST(DumpText, WhatIsReadDumpsAsTheTextItWasReadFrom) {
  // A comment holding the NUL picture must not turn into a NUL, which
  // would end the comment of the next dump early.
  const std::string text = "\t 0:01.00\t\tHOME\tA\t\t\t00.50\tab\u2400cd\u241B\u2421\n";
  const DumpReadResult first = ReadDumpText(text);
  ASSERT_TRUE(first.Ok());
  CueTable table;
  table[0] = first.Cues[0];
  table.SetCueCount(1);
  // Dumps the single row without a count line and reads it again. Comparing the two results, not
  // fixed bytes, leaves open which character stands in for the NUL picture and demands only that
  // it stays stable.
  const DumpReadResult second = ReadDumpText(DumpRows(table, 0, 0, false));
  ASSERT_TRUE(second.Ok());
  EXPECT_EQ(second.Cues, first.Cues);
}

TEST(DumpText, TheErrorNamesTheLineInTheUsersLanguage) {
  const std::string text = "\t 0:01.00\t\tALTN\tA\n\t 0:02.00\t\tALTX\tB\n";
  const DumpReadResult read = ReadDumpText(text);
  ASSERT_FALSE(read.Ok());
  // The message needs the text again because it quotes the bad line, with the leading blanks
  // dropped and each tab inside turned into a space.
  EXPECT_EQ(DumpReadErrorText(read, text, UiLanguage::English), "line 2: no cue type (\"0:02.00  ALTX B\")");
  EXPECT_EQ(DumpReadErrorText(read, text, UiLanguage::German), "Zeile 2: kein Befehl (\"0:02.00  ALTX B\")");
  EXPECT_EQ(DumpReadErrorText(read, text, UiLanguage::Dutch), "regel 2: geen opdracht (\"0:02.00  ALTX B\")");
}

TEST(DumpText, MoreCuesThanTheTableHoldsAreRefused) {
  std::string text;
  // The loop includes MaxCueCount itself, so the text has exactly one row too many.
  for (int i = 0; i <= MaxCueCount; ++i) text += "\t 0:01.00\t\tALTN\tA\n";
  const DumpReadResult read = ReadDumpText(text);
  EXPECT_EQ(read.Error, DumpReadError::TooManyCues);
}

}  // namespace
}  // namespace lumora
