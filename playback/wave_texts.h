// What the WAVE path tells the user, in the three languages.
#pragma once

#include <string>

#include "base/ui_language.h"
#include "platform/wave_output.h"
#include "playback/wave_file.h"

namespace lumora {

// The wave player's own error for a file it cannot read (one version only).
inline constexpr const char* ErrorReadingWaveFile = "Error reading wave file";

const char* WaveOpenDialogTitle(UiLanguage lang);
inline constexpr const char* WaveOpenFilter = "Wave-Files(*.WAV)|*.WAV";
inline constexpr const char* WaveDefaultExtension = "WAV";

// A file in a format whose samples cannot carry the data track.
std::string WaveFormatRefusedText(UiLanguage lang, const std::string& fileName, const WaveFileFormat& format);
// The output did not start; play goes on without sound.
std::string WaveOutputFailedText(UiLanguage lang, const WaveOutputFailure& failure);
// The sink converts the sound, so the data track does not arrive as sent.
std::string SinkNotExactText(UiLanguage lang, const SinkReport& sink);

}  // namespace lumora
