/*
 * Picks the capture backend from the setting's prefix and does the arithmetic that turns sample
 * counts and lag reports into block timestamps.
 */
#include "platform/audio_capture.h"

#include <algorithm>
#include <cmath>

namespace lumora {

std::int64_t BlockStartUs(std::int64_t now_us, std::int64_t input_lag_us, std::int64_t samples_from_here,
                          double rate) {
  // At 48000 Hz with now 1000000, lag 20000 and 480 samples in hand, the result is 1000000 - 20000
  // - 10000 = 970000.
  return now_us - input_lag_us - std::llround(static_cast<double>(samples_from_here) * 1e6 / rate);
}

void ReportedLag::Report(std::int64_t lag_us) {
  reports_[count_ % Kept] = lag_us;
  ++count_;
}

std::int64_t ReportedLag::Us() const {
  if (count_ < 2) return 0;
  // Unfilled slots hold 0 and would win the minimum, so they are left out.
  const auto end = reports_.begin() + static_cast<std::ptrdiff_t>(std::min(count_, Kept));
  return *std::min_element(reports_.begin(), end);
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
