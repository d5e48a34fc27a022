// The language from the locale variables.
#include <gtest/gtest.h>

#include "platform/locale_language.h"

namespace lumora {
namespace {

// The variables are looked at in the order LC_ALL, LC_MESSAGES, LANG, and the first one set
// decides alone: with LC_ALL "C" the result is English, although the two after it name Dutch and
// German. A value that names neither language does not pass the choice on.
TEST(UiLanguageFromLocale, TheFirstSetVariableDecides) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    UiLanguage expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, UiLanguage::English},
      {nullptr, nullptr, "de_DE.UTF-8", UiLanguage::German},
      {nullptr, nullptr, "nl_BE", UiLanguage::Dutch},
      {nullptr, nullptr, "da_DK.UTF-8", UiLanguage::German},  // only the first letter counts
      {nullptr, nullptr, "n", UiLanguage::Dutch},
      {nullptr, nullptr, "NB_no", UiLanguage::Dutch},
      {nullptr, nullptr, "en_DK", UiLanguage::English},
      {nullptr, nullptr, "POSIX", UiLanguage::English},
      {nullptr, "nl_NL", "de_DE", UiLanguage::Dutch},
      {"C", "nl_NL", "de_DE", UiLanguage::English},
      {"", "DE_ch", "en_US", UiLanguage::German},  // empty counts as unset, case does not matter
      {"fr_FR", nullptr, nullptr, UiLanguage::English},
  };
  for (const Case& c : cases) {
    // An unset variable is shown as "-", which tells it from one that is set but empty.
    EXPECT_EQ(UiLanguageFromLocaleValues(c.lcAll, c.lcMessages, c.lang), c.expected)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace lumora
