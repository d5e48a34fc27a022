// lumora.ini [Timecode]: where "TC ext" comes from and where LTC goes.
//
//   Input=controller|ltc          controller: as ever, from the controller's
//                                 replies; ltc: from an LTC signal
//   LtcDevice=pulse[:SOURCE]|alsa:DEVICE|file:PATH
//   LtcOffset=HH:MM:SS:FF         the LTC time that is show time 0:00.00
//   LtcFps=auto|24|25|29.97df|30  auto: the signal's
//   LtcOut=pulse[:SINK]|alsa:DEVICE|off
//   LtcOutFps=25|24|29.97df|30
//
// The values are taken as the user typed them: an ALSA name such as
// plughw:1,0 holds a comma, which QSettings would turn into a list, so the
// file is read as plain text.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/plain_ini.h"
#include "timecode/ltc_time.h"

namespace lumora {

enum class TimecodeSource { Controller, Ltc };

struct TimecodeSettings {
  TimecodeSource Input = TimecodeSource::Controller;
  std::string LtcDevice = "pulse";
  LtcLabel LtcOffset;
  LtcFpsSetting LtcFps;
  std::string LtcOut = "off";
  LtcRate LtcOutFps = LtcRate::Fps25;
};

// A value that was not taken: its key and the text found.
struct TimecodeSettingProblem {
  std::string Key;
  std::string Value;
};

// The [Timecode] section; a value that is not understood keeps its default
// and is named in problems.
TimecodeSettings ReadTimecodeSettings(const PlainIni& ini, std::vector<TimecodeSettingProblem>& problems);

// The settings as the keys of [Timecode] hold them, in the order above;
// ReadTimecodeSettings takes them back unchanged.
std::vector<std::pair<std::string, std::string>> TimecodeSettingTexts(const TimecodeSettings& settings);

// The offset label, range-checked for a rate when one is set, else only
// against 30 frames.
std::optional<LtcLabel> ParseLtcOffset(std::string_view text, const LtcFpsSetting& fps);
// "pulse", "pulse:X", "alsa:X", "file:X"; for the output also "off".
bool ValidLtcDevice(std::string_view text, bool output);

}  // namespace lumora
