// The language of the user interface and the choice of a text by it.
// Every text with language variants exists in German, English and Dutch;
// English is used for any language that is neither German nor Dutch.
#pragma once

#include <string>

namespace lumora {

enum class UiLanguage : char { German = 'D', English = 'E', Dutch = 'N' };

// Texts are UTF-8 in the source; the choice is made when a text is shown.
inline const char* PickText(UiLanguage lang, const char* de, const char* en, const char* nl) {
  switch (lang) {
    case UiLanguage::German: return de;
    case UiLanguage::Dutch: return nl;
    default: return en;
  }
}

// One text in the three languages. The windows are designed in German, so
// a language left out (nullptr) keeps the German text; an empty text is a
// text of its own and stays empty.
struct LanguageText {
  const char* de;
  const char* en;
  const char* nl;
};

inline const char* Pick(UiLanguage lang, const LanguageText& t) {
  return PickText(lang, t.de, t.en ? t.en : t.de, t.nl ? t.nl : t.de);
}

// The pattern with its first "%s" replaced by value; a pattern without one
// comes back as it is. Texts with two values take this twice.
inline std::string FormatText(const char* pattern, const std::string& value) {
  std::string out = pattern;
  const std::size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, value);
  return out;
}

// The pattern with its first "%s" replaced by first and the next one after
// it by second; a "%s" inside first stays as it is.
inline std::string FormatText(const char* pattern, const std::string& first, const std::string& second) {
  std::string out = pattern;
  std::size_t at = out.find("%s");
  if (at == std::string::npos) return out;
  out.replace(at, 2, first);
  at = out.find("%s", at + first.size());
  if (at != std::string::npos) out.replace(at, 2, second);
  return out;
}

}  // namespace lumora
