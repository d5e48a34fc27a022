// What the message bar says about the LTC input, in the user's language.
#pragma once

#include <optional>
#include <string>

#include "base/ui_language.h"
#include "timecode/ltc_follower.h"

namespace lumora {

// "LTC locked (25 fps)", "LTC lost", "LTC jump".
std::string LtcStateText(UiLanguage language, LtcState state, std::optional<LtcRate> rate);
// The warning for a set rate that the signal contradicts.
std::string LtcFpsMismatchText(UiLanguage language, LtcRate signal, LtcRate setting);

}  // namespace lumora
