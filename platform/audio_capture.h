// Where the program listens to a sound input (for LTC): the sound server
// (libpulse, a source or a sink's monitor), an ALSA device, or a sound file
// read at its own pace as if it were coming in live. One mono stream of
// float samples, handed over in blocks, each with the moment its first
// sample entered the input: the capture latency the server or the device
// reports is already taken off.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/monotonic_clock.h"

namespace lumora {

enum class CaptureError {
  None,
  NoServer,       // no sound server answered in time
  DeviceMissing,  // no such device, source or file
  DeviceBusy,     // someone else holds the device
  FormatRefused,  // the device takes no format we can read
  ReadFailed,     // the input broke off
  BadSetting,     // the setting names nothing this program knows
};

struct CaptureFailure {
  CaptureError Error = CaptureError::None;
  std::string Detail;  // the library's or the system's own words, may be empty
};

struct CaptureBlock {
  std::vector<float> Samples;    // mono, -1..1; the first channel of a multi-channel input
  std::int64_t FirstSampleUs = 0;  // CLOCK_MONOTONIC, µs, latency taken off
};

class AudioCapture {
 public:
  virtual ~AudioCapture() = default;
  virtual bool Open(CaptureFailure& failure) = 0;
  // Samples per second of the blocks, known once open.
  virtual double Rate() const = 0;
  // The latency last reported (µs): how long a sample takes from the input
  // to us. 0 for a file.
  virtual std::int64_t LatencyUs() const = 0;
  // Waits at most timeoutMs for the next block. True with an empty block
  // when nothing came in time; false when the input failed.
  virtual bool Read(CaptureBlock& block, int timeout_ms, CaptureFailure& failure) = 0;
  virtual void Close() = 0;
};

// "pulse" (the default source), "pulse:SOURCE" (a sink's monitor is
// "SINK.monitor"), "alsa:DEVICE" or "file:PATH". nullptr with BadSetting
// for anything else.
std::unique_ptr<AudioCapture> MakeAudioCapture(const std::string& setting, CaptureFailure& failure);

std::unique_ptr<AudioCapture> MakePulseCapture(std::string source);
std::unique_ptr<AudioCapture> MakeAlsaCapture(std::string device);
// The file's blocks come at the pace of its rate; after its end, silence.
std::unique_ptr<AudioCapture> MakeFileCapture(std::string path);


// When the first sample of a block entered the input. At nowUs we hold
// samplesFromHere samples (this block's and those after it, still waiting);
// the newest of them entered the input inputLagUs before it reached us (the
// device's own latency plus the way to us). Taken from what is in hand, not
// from a latency guessed between the server's reports.
std::int64_t BlockStartUs(std::int64_t now_us, std::int64_t input_lag_us, std::int64_t samples_from_here,
                          double rate);

// The input's lag to stamp with, from the sound server's timing reports
// (the source's latency plus the way from the server). Now and then one
// report is too high: a monitor counts the fragment it is handing over as
// latency, or the round trip that measures the way waited on a busy server.
// A lag taken too high makes stamps early, and the receiver's line, which
// holds the lowest stamps, would keep that error for the rest of the run;
// a lag too low only makes stamps late, which the line ignores. So the lag
// is the lowest of the last four reports (about 6 s of them): a real rise
// shows once it has been reported four times, a fall at once. The first
// report, made while the server was still setting the stream up, is often
// milliseconds high, so it is not used alone: until the second the lag is
// taken as 0, which only makes the first stamps late.
class ReportedLag {
 public:
  void Report(std::int64_t lag_us);
  // 0 before the second report.
  std::int64_t Us() const;

 private:
  static constexpr std::size_t Kept = 4;
  std::array<std::int64_t, Kept> reports_{};
  std::size_t count_ = 0;
};

}  // namespace lumora
