// A sound output that asks for its samples (for LTC out): the sound server
// (libpulse) or an ALSA device, one mono stream of floats. The device's
// thread calls the fill function whenever it wants more, with the moment
// the first of the asked samples will sound, as the server or the device
// reports its latency, so that what is written can be placed on a clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/audio_capture.h"

namespace lumora {

class AudioStreamOut {
 public:
  virtual ~AudioStreamOut() = default;
  // out: the samples to fill (all of them); first: the number of the
  // first one, counted from the start; soundsUs: when it will sound
  // (CLOCK_MONOTONIC).
  using Fill = std::function<void(std::span<float> out, std::int64_t first, std::int64_t sounds_us)>;
  // Opens and starts asking; the failure kinds are those of the inputs.
  virtual bool Start(Fill fill, CaptureFailure& failure) = 0;
  virtual double Rate() const = 0;
  virtual void Stop() = 0;
};

// "pulse" (the default sink), "pulse:SINK" or "alsa:DEVICE"; nullptr with
// BadSetting for anything else.
std::unique_ptr<AudioStreamOut> MakeAudioStreamOut(const std::string& setting, CaptureFailure& failure);

}  // namespace lumora
