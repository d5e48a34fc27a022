/*
 * Captures audio on a thread of its own, decodes the LTC in it and gives each frame the moment its
 * last bit came in. Run feeds every block that holds samples first to SampleClock, which smooths
 * the blocks' stamps into a line, then to the follower, whose frames are placed on that line.
 * Readings, rate and failure pass to the callers under mutex_.
 */
#include "timecode/ltc_receiver.h"

#include <cmath>

namespace lumora {

namespace {

// The input's clock may be this much slower than ours (200 ppm).
constexpr double DriftPerSample = 200e-6;
// Stamps this much later than the line, for LossHeldSamples on end:
// samples were lost. Late for less long, the capture thread was held up
// and is catching up with the fragments that waited.
constexpr double LostSamplesUs = 20000;
constexpr double LossHeldSeconds = 0.25;
constexpr int ReadWaitMs = 50;
// Readings kept when the main thread does not take them, about 4 s.
constexpr std::size_t MaxReadings = 128;

}  // namespace

void SampleClock::Block(std::int64_t first, std::int64_t stamp_us) {
  // The moment sample 0 would have by this stamp: sample 48000 at 48000 Hz, stamped 1005000, gives
  // 5000. Delays only make it later, so the line keeps to the earliest.
  const double origin = static_cast<double>(stamp_us) - static_cast<double>(first) * 1e6 / rate_;
  if (!known_) {
    known_ = true;
    originUs_ = origin;
  } else if (origin - originUs_ > LostSamplesUs) {
    if (lateSince_ < 0) {
      lateSince_ = first;
      lateOriginUs_ = origin;
    }
    // The least late stamp of the stretch is the best measure of the new line, taken after 12000
    // samples at 48000 Hz. One stamp back in range ends the stretch.
    lateOriginUs_ = std::min(lateOriginUs_, origin);
    if (static_cast<double>(first - lateSince_) >= LossHeldSeconds * rate_) {
      originUs_ = lateOriginUs_;
      lateSince_ = -1;
    }
  } else {
    // Lets the line follow a slower input, by 2 µs for a block of 480 samples at 48000 Hz; an
    // earlier origin is taken at once.
    const double rise = static_cast<double>(first - lastFirst_) * 1e6 / rate_ * DriftPerSample;
    originUs_ = origin < originUs_ ? origin : std::min(origin, originUs_ + rise);
    lateSince_ = -1;
  }
  lastFirst_ = first;
}

std::int64_t SampleClock::At(std::int64_t sample) const {
  return static_cast<std::int64_t>(std::llround(originUs_ + static_cast<double>(sample) * 1e6 / rate_));
}

LtcReceiver::LtcReceiver(std::unique_ptr<AudioCapture> capture, LtcFollowerSettings settings)
    : capture_(std::move(capture)), settings_(settings) {}

LtcReceiver::~LtcReceiver() { Stop(); }

bool LtcReceiver::Start(CaptureFailure& failure) {
  if (!capture_ || !capture_->Open(failure)) return false;
  // The rate is known once the device is open, and Run builds the follower and the clock from it,
  // so it is set before the thread starts.
  settings_.SampleRate = capture_->Rate();
  running_ = true;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void LtcReceiver::Stop() {
  running_ = false;
  // Run must have left Read before the device is closed. After a failed read the thread has ended
  // by itself but still needs the join.
  if (thread_.joinable()) thread_.join();
  if (capture_) capture_->Close();
}

std::vector<LtcReading> LtcReceiver::Take() {
  std::lock_guard lock(mutex_);
  std::vector<LtcReading> out;
  out.swap(readings_);
  return out;
}

std::optional<LtcRate> LtcReceiver::SignalRate() const {
  std::lock_guard lock(mutex_);
  return rate_;
}

std::optional<CaptureFailure> LtcReceiver::Failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

void LtcReceiver::Run() {
  LtcFollower follower(settings_);
  SampleClock clock(settings_.SampleRate);
  CaptureBlock block;
  std::vector<LtcFrame> frames;
  while (running_) {
    CaptureFailure failure;
    if (!capture_->Read(block, ReadWaitMs, failure)) {
      std::lock_guard lock(mutex_);
      failure_ = failure;
      state_ = LtcState::Lost;
      break;
    }
    latency_ = capture_->LatencyUs();
    if (block.Samples.empty()) continue;
    // Before Feed, SamplesFed is the number of this block's first sample; after it, the stamp
    // would be put a block too far on.
    clock.Block(follower.SamplesFed(), block.FirstSampleUs);
    frames.clear();
    follower.Feed(std::span<const float>(block.Samples), frames);
    {
      std::lock_guard lock(mutex_);
      for (const LtcFrame& f : frames) {
        if (readings_.size() >= MaxReadings) readings_.erase(readings_.begin());
        readings_.push_back({f, clock.At(f.LastBitSample)});
      }
      rate_ = follower.SignalRate();
    }
    state_ = follower.State();
    mismatch_ = follower.FpsMismatch();
  }
}

}  // namespace lumora
