// The language of the user interface from the process locale. The first
// of LC_ALL, LC_MESSAGES and LANG that is set (and not empty) decides by
// its first letter: d or D is German, n or N Dutch, anything else English
// (so "da_DK" is German and "nb_NO" Dutch, as the old language codes
// starting with those letters always were); with none set, English.
#pragma once

#include "base/ui_language.h"

namespace lumora {

// The mapping itself, for given variable values (nullptr = not set).
UiLanguage UiLanguageFromLocaleValues(const char* lcAll, const char* lcMessages, const char* lang);

// Reads the three variables of this process.
UiLanguage UiLanguageFromEnvironment();

}  // namespace lumora
