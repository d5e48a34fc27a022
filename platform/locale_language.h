// The language of the user interface from the process locale. The first
// of LC_ALL, LC_MESSAGES and LANG that is set (and not empty) decides:
// "de..." is German, "nl..." Dutch, anything else English; with none set
// the program speaks English.
#pragma once

#include "show/ui_language.h"

namespace lumora {

// The mapping itself, for given variable values (nullptr = not set).
UiLanguage UiLanguageFromLocaleValues(const char* lcAll, const char* lcMessages, const char* lang);

// Reads the three variables of this process.
UiLanguage UiLanguageFromEnvironment();

}  // namespace lumora
