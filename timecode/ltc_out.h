// LTC out: while the show clock runs, LTC of the show time plus the offset,
// each frame starting when the show clock passes the frame's time as the
// samples sound. The clock is the master: the device's samples are placed
// on our clock by a line fitted through the moments the device reports,
// and each frame is stretched (libltc's vari-speed) so that the next one
// starts on time. That follows the device's real rate, and a clock that
// jumps, without ever moving the clock.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/audio_stream_out.h"
#include "playback/clock_counter.h"
#include "playback/counter_phase.h"
#include "timecode/ltc_encoder.h"

namespace lumora {

// The show clock at one moment: running or not, its time in ms, and the
// CLOCK_MONOTONIC moment that time was true (it runs on from there at one
// ms per ms while running).
struct ClockReading {
  bool Running = false;
  double ShowMs = 0;
  std::int64_t AtUs = 0;
};

class ShowClockReader {
 public:
  virtual ~ShowClockReader() = default;
  // Called from the sound device's thread.
  virtual ClockReading Read() = 0;
};

// The show clock's counter (liblmrtime's) as LTC out reads it: running
// while it is switched on, its 10 ms steps placed by the measured phase.
class CounterClockReader final : public ShowClockReader {
 public:
  CounterClockReader(ClockCounter& counter, const CounterPhase& phase) : counter_(counter), phase_(phase) {}
  ClockReading Read() override;

 private:
  ClockCounter& counter_;
  const CounterPhase& phase_;
};

// Sample numbers on CLOCK_MONOTONIC: a least-squares line through the
// (sample, sounds at) points of the last few seconds. Its slope is the
// device's real rate.
class SoundClockFit {
 public:
  explicit SoundClockFit(double nominal_rate) : nominal_(nominal_rate) {}
  void Add(std::int64_t sample, std::int64_t sounds_us);
  double SoundUs(std::int64_t sample) const;
  // Samples per second of our clock.
  double Rate() const { return rate_; }
  // Enough points for a line; before, the nominal rate through the first.
  bool Ready() const { return points_.size() >= ReadyPoints; }
  static constexpr std::size_t ReadyPoints = 16;

 private:
  double nominal_;
  std::deque<std::pair<std::int64_t, std::int64_t>> points_;
  double rate_ = nominal_;
  double originUs_ = 0;  // the moment of sample 0
  int strays_ = 0;        // points off the line in a row, left out
};

// One frame of the output began at a sample.
struct LtcOutStart {
  std::int64_t Frame = 0;   // frames since midnight
  std::int64_t Sample = 0;  // its first sample
};

class LtcOutGenerator {
 public:
  LtcOutGenerator(double device_rate, LtcRate rate, LtcLabel offset);
  // Fills out, whose first sample is number `first`, for the clock as read
  // now. Starts are appended to `starts` when given.
  void Fill(std::span<float> out, std::int64_t first, const SoundClockFit& timing, const ClockReading& clock,
            std::vector<LtcOutStart>* starts = nullptr);
  // The show time (ms) at which frame n begins.
  double FrameStartMs(std::int64_t n) const;

 private:
  LtcEncoder encoder_;
  LtcRate rate_;
  double offsetMs_;
  double frameMs_;
  std::vector<float> pending_;
  std::size_t pendingAt_ = 0;
  double pendingStartMs_ = 0;  // the show time at pending_'s first sample
  std::optional<std::int64_t> current_;  // the frame being sent, or the one before the next
};

// The output as a whole: a device, the generator, the clock.
class LtcOut {
 public:
  LtcOut(std::unique_ptr<AudioStreamOut> device, ShowClockReader& clock, LtcRate rate, LtcLabel offset);
  ~LtcOut();
  bool Start(CaptureFailure& failure);
  void Stop();

 private:
  std::unique_ptr<AudioStreamOut> device_;
  ShowClockReader& clock_;
  LtcRate rate_;
  LtcLabel offset_;
  std::unique_ptr<SoundClockFit> fit_;
  std::unique_ptr<LtcOutGenerator> generator_;
  int requests_ = 0;
};

}  // namespace lumora
