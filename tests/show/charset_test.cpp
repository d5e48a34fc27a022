/*
 * Checks the byte conversions between Windows-1252 (ANSI) and code page 850 (OEM), and those
 * between Windows-1252 and UTF-8. Known pairs must agree in both directions and in their Unicode
 * values, then the whole byte range must map one to one, and buffers and strings follow.
 */
#include <gtest/gtest.h>

#include <set>

#include "show/charset.h"

namespace lumora {
namespace {

TEST(Charset, SharedCharactersMapToEachOther) {
  struct Case {
    unsigned char ansi, oem;
    const char* what;
  };
  const Case cases[] = {
      {0xE4, 0x84, "a umlaut"}, {0xC4, 0x8E, "A umlaut"}, {0xF6, 0x94, "o umlaut"},       {0xD6, 0x99, "O umlaut"},
      {0xFC, 0x81, "u umlaut"}, {0xDC, 0x9A, "U umlaut"}, {0xDF, 0xE1, "sharp s"},        {0xE9, 0x82, "e acute"},
      {0xA3, 0x9C, "pound"},    {0x83, 0x9F, "f hook"},   {0xA0, 0xFF, "no-break space"}, {'A', 'A', "ASCII"},
      {' ', ' ', "blank"},      {0x00, 0x00, "NUL"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiToOemChar(c.ansi), c.oem) << c.what;
    EXPECT_EQ(OemToAnsiChar(c.oem), c.ansi) << c.what;
    EXPECT_EQ(Windows1252ToUnicode(c.ansi), Cp850ToUnicode(c.oem)) << c.what;
  }
}

TEST(Charset, EveryByteSurvivesTheRoundTrip) {
  std::set<unsigned char> images;
  for (unsigned b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    EXPECT_EQ(OemToAnsiChar(AnsiToOemChar(c)), c) << b;
    EXPECT_EQ(AnsiToOemChar(OemToAnsiChar(c)), c) << b;
    images.insert(AnsiToOemChar(c));
  }
  // 256 different images make the mapping a permutation, so even 0x80, the euro sign that code
  // page 850 lacks, gets an OEM byte of its own.
  EXPECT_EQ(images.size(), 256u);
}

TEST(Charset, BuffersConvertInPlace) {
  char text[] = "K\xE4se \x80";
  // The 6 counts K, 0xE4, s, e, the blank and 0x80, but not the closing NUL.
  AnsiToOemBuff(text, 6);
  EXPECT_EQ(static_cast<unsigned char>(text[1]), 0x84);
  OemToAnsiBuff(text, 6);
  EXPECT_STREQ(text, "K\xE4se \x80");
}

TEST(Charset, Utf8) {
  EXPECT_EQ(Windows1252ToUtf8("K\xE4se \x80 \x93x\x94"), "K\xC3\xA4se \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D");
  EXPECT_EQ(Utf8ToWindows1252("K\xC3\xA4se \xE2\x82\xAC"), "K\xE4se \x80");
  EXPECT_EQ(Utf8ToWindows1252("\xE2\x94\x80|\xC3"), "?|?");  // box drawing, cut sequence
}

}  // namespace
}  // namespace lumora
