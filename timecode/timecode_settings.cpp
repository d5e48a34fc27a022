/*
 * Moves the [Timecode] section between text and TimecodeSettings. Reading starts from the defaults
 * and replaces a field when its text passes the check; a refused text goes into problems, and an
 * absent key keeps the default without a word. Writing uses the same keys and spellings, so that
 * its output can be read back.
 */
#include "timecode/timecode_settings.h"

namespace lumora {

namespace {

bool Prefixed(std::string_view text, std::string_view prefix) {
  // Strictly longer, so a bare "alsa:" or "pulse:" with no name after it does not match.
  return text.size() > prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool ValidLtcDevice(std::string_view text, bool output) {
  if (text == "pulse" || Prefixed(text, "pulse:") || Prefixed(text, "alsa:")) return true;
  return output ? text == "off" : Prefixed(text, "file:");
}

std::optional<LtcLabel> ParseLtcOffset(std::string_view text, const LtcFpsSetting& fps) {
  return fps.Auto ? ParseLtcLabel(text) : ParseLtcLabel(text, fps.Rate);
}

// Under auto the Fps25 merely selects ':' as separator: formatting checks no frame limit, so an
// offset with 29 frames survives and passes the parse without a rate again.
std::vector<std::pair<std::string, std::string>> TimecodeSettingTexts(const TimecodeSettings& s) {
  // The offset is written in the input's rate where one is set, so that a
  // drop-frame offset keeps its ';'.
  const LtcRate offset_rate = s.LtcFps.Auto ? LtcRate::Fps25 : s.LtcFps.Rate;
  return {{"Input", s.Input == TimecodeSource::Ltc ? "ltc" : "controller"},
          {"LtcDevice", s.LtcDevice},
          {"LtcOffset", FormatLtcLabel(s.LtcOffset, offset_rate)},
          {"LtcFps", s.LtcFps.Auto ? "auto" : LtcRateName(s.LtcFps.Rate)},
          {"LtcOut", s.LtcOut},
          {"LtcOutFps", LtcRateName(s.LtcOutFps)}};
}

TimecodeSettings ReadTimecodeSettings(const PlainIni& ini, std::vector<TimecodeSettingProblem>& problems) {
  TimecodeSettings s;
  auto value = [&](const char* key) { return ini.Value("Timecode", key); };
  auto problem = [&](const char* key, const std::string& v) { problems.push_back({key, v}); };

  if (auto v = value("Input")) {
    if (*v == "ltc") {
      s.Input = TimecodeSource::Ltc;
    } else if (*v != "controller") {
      problem("Input", *v);
    }
  }
  if (auto v = value("LtcDevice")) {
    if (ValidLtcDevice(*v, false)) {
      s.LtcDevice = *v;
    } else {
      problem("LtcDevice", *v);
    }
  }
  if (auto v = value("LtcFps")) {
    if (auto fps = ParseLtcFps(*v)) {
      s.LtcFps = *fps;
    } else {
      problem("LtcFps", *v);
    }
  }
  // LtcFps must be settled first, since it sets the frame limit: 00:00:00:27 is refused at 25 fps
  // but taken under auto, which also remains after an invalid LtcFps.
  if (auto v = value("LtcOffset")) {
    if (auto label = ParseLtcOffset(*v, s.LtcFps)) {
      s.LtcOffset = *label;
    } else {
      problem("LtcOffset", *v);
    }
  }
  if (auto v = value("LtcOut")) {
    if (ValidLtcDevice(*v, true)) {
      s.LtcOut = *v;
    } else {
      problem("LtcOut", *v);
    }
  }
  if (auto v = value("LtcOutFps")) {
    auto fps = ParseLtcFps(*v);
    // LtcOutFps holds one definite rate, so "auto", valid for LtcFps, is a problem here.
    if (fps && !fps->Auto) {
      s.LtcOutFps = fps->Rate;
    } else {
      problem("LtcOutFps", *v);
    }
  }
  return s;
}

}  // namespace lumora
