// Writes LTC: frames of given numbers as audio, each stretched over as many
// samples as the caller wants, so that the same encoder serves a file at
// the nominal rate and a live output that follows the show clock and the
// sound device's real rate.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "timecode/ltc_time.h"

namespace lumora {

// The level LTC is written at, in dB full scale.
inline constexpr double LtcLevelDbfs = -6.0;

class LtcEncoder {
 public:
  LtcEncoder(double sample_rate, LtcRate rate, double level_dbfs = LtcLevelDbfs);
  ~LtcEncoder();
  LtcEncoder(const LtcEncoder&) = delete;
  LtcEncoder& operator=(const LtcEncoder&) = delete;

  double SampleRate() const { return sampleRate_; }
  LtcRate Rate() const { return rate_; }
  // Samples of one frame at the nominal speed (fractional at 29.97).
  double SamplesPerFrame() const { return sampleRate_ / LtcFramesPerSecond(rate_); }

  // Appends the frame `number` (frames since midnight), over `samples`
  // samples (0: the nominal length), forwards or as played backwards.
  // Samples are floats in -1..1.
  void AppendFrame(std::int64_t number, std::vector<float>& out, double samples = 0, bool backwards = false);
  // Ends the signal: the transition that closes the last frame (a decoder
  // knows a frame is complete only from it), usually sent as the first of
  // the next frame.
  void AppendEnd(std::vector<float>& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  double sampleRate_;
  LtcRate rate_;
};

// A stretch of a test or demo signal: `Frames` frames from `First` on
// (counting down when Backwards), or, with Frames 0, `SilenceSamples` of
// silence.
struct LtcRun {
  std::int64_t First = 0;
  std::int64_t Frames = 0;
  bool Backwards = false;
  std::int64_t SilenceSamples = 0;
};

// The runs one after another at the nominal speed; a run followed by
// silence, or the last one, is ended (AppendEnd).
std::vector<float> EncodeLtcRuns(LtcEncoder& encoder, const std::vector<LtcRun>& runs);

}  // namespace lumora
