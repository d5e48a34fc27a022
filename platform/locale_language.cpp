#include "platform/locale_language.h"

#include <cstdlib>
#include <initializer_list>

namespace lumora {

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

UiLanguage UiLanguageFromLocaleValues(const char* lcAll, const char* lcMessages, const char* lang) {
  const char* chosen = nullptr;
  for (const char* v : {lcAll, lcMessages, lang}) {
    if (v != nullptr && v[0] != '\0') {
      chosen = v;
      break;
    }
  }
  // The locale takes the place of the language code the program always
  // read: only its first letter counts, as it always did ("D..." German,
  // "N..." Dutch), so every locale whose name starts with d or n follows.
  if (chosen == nullptr) chosen = "ENU";
  switch (UpperAscii(chosen[0])) {
    case 'D': return UiLanguage::German;
    case 'N': return UiLanguage::Dutch;
    default: return UiLanguage::English;
  }
}

UiLanguage UiLanguageFromEnvironment() {
  return UiLanguageFromLocaleValues(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace lumora
