#include "platform/locale_language.h"

#include <cstdlib>
#include <initializer_list>

namespace lumora {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWith(const char* value, char a, char b) {
  return LowerAscii(value[0]) == a && value[0] != '\0' && LowerAscii(value[1]) == b;
}

}  // namespace

UiLanguage UiLanguageFromLocaleValues(const char* lcAll, const char* lcMessages, const char* lang) {
  const char* chosen = nullptr;
  for (const char* v : {lcAll, lcMessages, lang}) {
    if (v != nullptr && v[0] != '\0') {
      chosen = v;
      break;
    }
  }
  if (chosen == nullptr) return UiLanguage::English;
  if (StartsWith(chosen, 'd', 'e')) return UiLanguage::German;
  if (StartsWith(chosen, 'n', 'l')) return UiLanguage::Dutch;
  return UiLanguage::English;
}

UiLanguage UiLanguageFromEnvironment() {
  return UiLanguageFromLocaleValues(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                    std::getenv("LANG"));
}

}  // namespace lumora
