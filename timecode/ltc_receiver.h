// LTC from a sound input: a thread reads the capture, the follower turns
// the samples into frames, and each frame is given the moment its last bit
// entered the input (capture latency taken off), on CLOCK_MONOTONIC. The
// main thread takes the frames when it ticks; nothing it calls waits on
// the input.
//
// The moment of a sample comes from the capture's block stamps, which
// jitter with the scheduling of the capture thread. A stamp can be late,
// never early, so the line through them is held at their lowest, and
// allowed to rise only slowly (the input's clock may run slow against
// ours) or, when samples were lost, at once after the loss has shown in
// the stamps for a quarter of a second (a capture thread held up gives
// late stamps too, but only until it has caught up).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/audio_capture.h"
#include "timecode/ltc_follower.h"

namespace lumora {

struct LtcReading {
  LtcFrame Frame;
  std::int64_t ArrivedUs = 0;  // CLOCK_MONOTONIC, when the frame's last bit came in
};

// Places samples on the monotonic clock from the stamps of their blocks.
class SampleClock {
 public:
  explicit SampleClock(double rate) : rate_(rate) {}
  // A block whose first sample is sample number `first` (counted from the
  // first sample ever) came in at stampUs.
  void Block(std::int64_t first, std::int64_t stamp_us);
  // When sample number `sample` came in.
  std::int64_t At(std::int64_t sample) const;

 private:
  double rate_;
  bool known_ = false;
  double originUs_ = 0;  // the moment of sample 0
  std::int64_t lastFirst_ = 0;
  std::int64_t lateSince_ = -1;  // the first sample of a run of very late stamps
  double lateOriginUs_ = 0;      // the lowest origin in that run
};

class LtcReceiver {
 public:
  // settings.SampleRate is taken from the capture once it is open.
  LtcReceiver(std::unique_ptr<AudioCapture> capture, LtcFollowerSettings settings);
  ~LtcReceiver();
  LtcReceiver(const LtcReceiver&) = delete;
  LtcReceiver& operator=(const LtcReceiver&) = delete;

  // Opens the input and starts reading.
  bool Start(CaptureFailure& failure);
  void Stop();

  // The frames since the last call, oldest first.
  std::vector<LtcReading> Take();
  LtcState State() const { return state_.load(); }
  std::optional<LtcRate> SignalRate() const;
  bool FpsMismatch() const { return mismatch_.load(); }
  // The capture latency last reported, µs (the correction applied).
  std::int64_t LatencyUs() const { return latency_.load(); }
  // Why reading stopped, once it has.
  std::optional<CaptureFailure> Failure() const;

 private:
  void Run();

  std::unique_ptr<AudioCapture> capture_;
  LtcFollowerSettings settings_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  mutable std::mutex mutex_;
  std::vector<LtcReading> readings_;
  std::optional<LtcRate> rate_;
  std::optional<CaptureFailure> failure_;
  std::atomic<LtcState> state_{LtcState::Lost};
  std::atomic<bool> mismatch_{false};
  std::atomic<std::int64_t> latency_{0};
};

}  // namespace lumora
