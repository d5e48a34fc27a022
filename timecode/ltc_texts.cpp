/*
 * Builds the message-bar sentences from a language, a state or rate and the names passed in;
 * nothing is kept between calls. PickText takes its variants in the order German, English, Dutch.
 * Rates are printed by LtcRateName, in a spelling that ParseLtcFps accepts.
 */
#include "timecode/ltc_texts.h"

namespace lumora {

std::string LtcStateText(UiLanguage language, LtcState state, std::optional<LtcRate> rate) {
  switch (state) {
    case LtcState::Locked: {
      std::string text = PickText(language, "LTC synchron", "LTC locked", "LTC vergrendeld");
      // Without a rate the text stays bare; with Fps2997Df it ends in "(29.97df fps)".
      if (rate) text += std::string(" (") + LtcRateName(*rate) + " fps)";
      return text;
    }
    case LtcState::Jump: return PickText(language, "LTC-Sprung", "LTC jump", "LTC sprong");
    case LtcState::Lost: break;
  }
  // Lost leaves the switch by break and shares this return with values outside the enum, so a text
  // comes back on every path.
  return PickText(language, "LTC verloren", "LTC lost", "LTC verloren");
}

std::string LtcFpsMismatchText(UiLanguage language, LtcRate signal, LtcRate setting) {
  const std::string s = LtcRateName(signal), set = LtcRateName(setting);
  switch (language) {
    case UiLanguage::German: return "LTC kommt mit " + s + " fps, eingestellt sind " + set + " fps";
    case UiLanguage::Dutch: return "LTC komt met " + s + " fps, ingesteld is " + set + " fps";
    default: return "LTC runs at " + s + " fps, the setting says " + set + " fps";
  }
}

namespace {

// `what` must bring its own trailing space, since the device follows directly: "LTC input " with
// pulse and an empty detail gives "LTC input pulse: not available".
std::string Failed(UiLanguage language, std::string what, const std::string& device, const std::string& detail) {
  return what + device + ": " +
         (detail.empty() ? PickText(language, "nicht verfügbar", "not available", "niet beschikbaar") : detail);
}

}  // namespace

std::string LtcInputFailedText(UiLanguage language, const std::string& device, const std::string& detail) {
  return Failed(language, PickText(language, "LTC-Eingang ", "LTC input ", "LTC-ingang "), device, detail);
}

std::string LtcOutputFailedText(UiLanguage language, const std::string& device, const std::string& detail) {
  return Failed(language, PickText(language, "LTC-Ausgang ", "LTC output ", "LTC-uitgang "), device, detail);
}

std::string LtcSettingProblemText(UiLanguage language, const std::string& key, const std::string& value) {
  const std::string setting = "lumora.ini: [Timecode] " + key + "=" + value;
  return setting + PickText(language, " ist ungültig, es gilt der Standardwert.",
                            " is not valid; the default is used.", " is ongeldig; de standaardwaarde geldt.");
}

}  // namespace lumora
