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
// The input or the output could not start or broke off: the device as set
// and the library's own words (may be empty).
std::string LtcInputFailedText(UiLanguage language, const std::string& device, const std::string& detail);
std::string LtcOutputFailedText(UiLanguage language, const std::string& device, const std::string& detail);
// A [Timecode] value of lumora.ini that was not understood (its default is used).
std::string LtcSettingProblemText(UiLanguage language, const std::string& key, const std::string& value);

}  // namespace lumora
