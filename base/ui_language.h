// The language of the user interface and the choice of a text by it.
// Every text with language variants exists in German, English and Dutch;
// English is used for any language that is neither German nor Dutch.
#pragma once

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

}  // namespace lumora
