// The forms every layer shares: JSON strings in the stand-ins' logs, hex
// digits, and the choice of a three-language text.
#include <gtest/gtest.h>

#include <string>

#include "base/hex_digits.h"
#include "base/json_text.h"
#include "base/ui_language.h"

namespace lumora {
namespace {

// Each byte is escaped by its own value, whatever the encoding of the text. Tab, CR and LF take
// the four-digit lower-case form too, not the short JSON escapes. The NUL case passes its length,
// because a string built from the bare literal would end at the NUL and be empty.
TEST(JsonString, EveryByteComesOutAsValidAsciiJson) {
  struct Case {
    std::string bytes;
    std::string json;
  } cases[] = {
      {"", R"("")"},
      {"P0512", R"("P0512")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"a\\b", R"("a\\b")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\t\r\n", R"("\u0009\u000d\u000a")"},
      {"\x1f ~", R"("\u001f ~")"},
      {"\x7f", R"("\u007f")"},
      {"\x80", R"("\u0080")"},
      {"M\xfc"
       "de",
       R"("M\u00fcde")"},                 // a Windows-1252 byte
      {"\xc3\xa4", R"("\u00c3\u00a4")"},  // UTF-8 bytes, each on its own
      {"\xff", R"("\u00ff")"},
  };
  for (const Case& c : cases) {
    const std::string json = JsonString(c.bytes);
    EXPECT_EQ(json, c.json);
    // Tests the output apart from the table: a raw control or high byte fails here even if the
    // expected text held it too.
    for (unsigned char ch : json) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << c.json;
  }
}

// The characters with -1 in both columns include the direct neighbours of the digit and letter
// ranges, to catch a bound that is off by one. Lower-case digits count only for HexDigitValue.
TEST(HexDigits, BothWays) {
  struct Case {
    char c;
    int any, upper;
  } cases[] = {
      {'0', 0, 0},   {'9', 9, 9},   {'A', 10, 10}, {'F', 15, 15}, {'a', 10, -1}, {'f', 15, -1},  {'G', -1, -1},
      {'g', -1, -1}, {'/', -1, -1}, {':', -1, -1}, {'@', -1, -1}, {'`', -1, -1}, {'\0', -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexDigitValue(c.c), c.any) << c.c;
    EXPECT_EQ(UpperHexDigitValue(c.c), c.upper) << c.c;
  }
  for (unsigned v = 0; v < 16; ++v) EXPECT_EQ(HexDigitValue(HexDigit(v)), static_cast<int>(v));
  EXPECT_EQ(HexDigit(0x1A), 'A') << "only the low four bits count";
}

// A null entry falls back to the German text, while an empty string is a text of its own and stays
// empty.
TEST(LanguageText, MissingLanguagesKeepTheGermanText) {
  constexpr LanguageText full{"Abbrechen", "Cancel", "Annuleer"};
  constexpr LanguageText germanOnly{"Exit", nullptr, nullptr};
  constexpr LanguageText emptyEnglish{"um", "", "met"};
  struct Case {
    const LanguageText& text;
    UiLanguage lang;
    std::string want;
  } cases[] = {
      {full, UiLanguage::German, "Abbrechen"},  {full, UiLanguage::English, "Cancel"},
      {full, UiLanguage::Dutch, "Annuleer"},    {germanOnly, UiLanguage::English, "Exit"},
      {germanOnly, UiLanguage::Dutch, "Exit"},  {emptyEnglish, UiLanguage::English, ""},
      {emptyEnglish, UiLanguage::Dutch, "met"},
  };
  for (const Case& c : cases) EXPECT_EQ(Pick(c.lang, c.text), c.want) << static_cast<char>(c.lang);
}

TEST(LanguageText, FormatTextFillsTheFirstPlaceholder) {
  EXPECT_EQ(FormatText("saved:\r%s", "disk full"), "saved:\rdisk full");
  // The first call fills the first %s and leaves the second for the outer call. The temporary
  // string lives until the whole expression ends, so its c_str stays valid.
  EXPECT_EQ(FormatText(FormatText("%s from %s", "A.LMR").c_str(), "today"), "A.LMR from today");
  EXPECT_EQ(FormatText("no value", "x"), "no value");
  EXPECT_EQ(FormatText("%s", "%s"), "%s") << "the value is not searched again";
}

// The search for the second placeholder goes on behind the inserted first value. With only one
// placeholder the second value is dropped.
TEST(LanguageText, FormatTextOfTwoFillsThemInOrder) {
  EXPECT_EQ(FormatText("%s: cannot be read (%s)", "1.png", "broken"), "1.png: cannot be read (broken)");
  EXPECT_EQ(FormatText("%s (%s)", "50%s.png", "why"), "50%s.png (why)") << "the first value is not searched";
  EXPECT_EQ(FormatText("only %s", "one", "two"), "only one");
}

}  // namespace
}  // namespace lumora
