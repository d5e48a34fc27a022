// The choice among the three wave outputs by the text of lumora.ini's
// [Wave] Output. Each output lives in a file of its own and knows nothing
// of the others; only this file names them all.
#include "platform/wave_output.h"

namespace lumora {

std::unique_ptr<WaveOutput> MakeWaveOutput(const std::string& setting, WaveOutputFailure& failure) {
  if (setting.empty() || setting == "pulse") return MakePulseWaveOutput("Lumora");
  if (setting.rfind("alsa:", 0) == 0 && setting.size() > 5) {
    return MakeAlsaWaveOutput(setting.substr(5));
  }
  if (setting.rfind("file:", 0) == 0 && setting.size() > 5) {
    return MakeFileWaveOutput(setting.substr(5));
  }
  failure = {WaveOutputError::BadSetting, setting};
  return nullptr;
}

}  // namespace lumora
