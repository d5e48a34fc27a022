#include "platform/audio_capture.h"

#include <time.h>

namespace lumora {

std::int64_t MonotonicUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

std::unique_ptr<AudioCapture> MakeAudioCapture(const std::string& setting, CaptureFailure& failure) {
  if (setting.empty() || setting == "pulse") return MakePulseCapture("");
  if (setting.rfind("pulse:", 0) == 0) return MakePulseCapture(setting.substr(6));
  if (setting.rfind("alsa:", 0) == 0 && setting.size() > 5) return MakeAlsaCapture(setting.substr(5));
  if (setting.rfind("file:", 0) == 0 && setting.size() > 5) return MakeFileCapture(setting.substr(5));
  failure = {CaptureError::BadSetting, setting};
  return nullptr;
}

}  // namespace lumora
