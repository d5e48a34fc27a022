// Follows an LTC signal: audio samples in (mono, float or 16-bit, any
// rate), decoded frames out, each with its label, the rate it runs at, the
// sample position just after its last bit and the show time it stands for.
//
// The show time of a frame is its LTC time less the offset (the label that
// is show time 0:00.00), taken at the moment its last bit arrived: a frame
// is known only once it is complete, so that is the moment the time is
// true for. Whoever maps sample positions onto the clock (the receiver)
// takes the capture latency off.
//
// The state follows the signal:
//   Locked  a valid frame that continues the one before (or the first one)
//   Jump    a frame more than 10 clock steps (0.5 s) away from where the
//           one before would have put it, or one running backwards: LTC
//           played in reverse is a jump at every frame. LTC has no
//           checksum, so a frame off the run (not the number that follows
//           at its distance) is handed out only once the next one goes on
//           from it (one frame later), as a jump or, when it moved less,
//           locked; a lone one is a misread and dropped.
//   Lost    no valid frame for three frame times (also before the first)
//
// The rate comes from the signal: the length of a frame in samples gives
// 24, 25 or 30 and the drop-frame bit tells 29.97 df from 30. A rate set by
// the user that the signal contradicts does not stop the following; it is
// reported (FpsMismatch) so that the user can correct it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "timecode/ltc_time.h"

struct LTCFrameExt;

namespace lumora {

enum class LtcState { Lost, Locked, Jump };

// A move of more than this is a jump: 10 steps of the show clock.
inline constexpr double LtcJumpMs = 500.0;
// Frame times without a valid frame after which the signal counts as lost.
inline constexpr int LtcLostFrames = 3;
// Frames in a row that must agree before the signal's rate changes.
inline constexpr int LtcRateChangeFrames = 3;

struct LtcFollowerSettings {
  double SampleRate = 48000;
  LtcFpsSetting Fps;
  LtcLabel Offset;  // the label that is show time 0:00.00
};

struct LtcFrame {
  LtcLabel Label;
  LtcRate Rate = LtcRate::Fps25;
  std::int64_t Number = 0;         // frames since midnight at Rate
  std::int64_t LastBitSample = 0;  // position just after the last bit, counted from the first sample fed
  double ShowTimeMs = 0;           // LTC time less the offset
  bool Reverse = false;
  LtcState State = LtcState::Locked;  // the follower's state after this frame
};

class LtcFollower {
 public:
  explicit LtcFollower(const LtcFollowerSettings& settings);
  ~LtcFollower();
  LtcFollower(const LtcFollower&) = delete;
  LtcFollower& operator=(const LtcFollower&) = delete;

  // Feed the next samples; frames completed in them are appended.
  void Feed(std::span<const float> samples, std::vector<LtcFrame>& frames);
  void Feed(std::span<const std::int16_t> samples, std::vector<LtcFrame>& frames);

  LtcState State() const { return state_; }
  // The rate of the signal, once a frame was read.
  std::optional<LtcRate> SignalRate() const { return signalRate_; }
  // The user chose a rate and the signal runs at another.
  bool FpsMismatch() const { return !settings_.Fps.Auto && signalRate_ && *signalRate_ != settings_.Fps.Rate; }
  std::int64_t SamplesFed() const { return fed_; }
  const LtcFollowerSettings& Settings() const { return settings_; }
  // The show time of a frame's label at the given rate (offset taken off,
  // wrapped into -12 h .. +12 h around midnight).
  double ShowTimeMs(std::int64_t number, LtcRate rate) const;

 private:
  void Collect(std::vector<LtcFrame>& frames);
  // Takes one decoded frame read at the measured rate.
  void Emit(const LTCFrameExt& ext, LtcRate measured, std::vector<LtcFrame>& frames);
  // True when frame is the one that follows before at its distance.
  bool Continues(const LtcFrame& frame, const LtcFrame& before) const;
  // Hands a frame out in a state.
  void Take(LtcFrame frame, LtcState state, std::vector<LtcFrame>& frames);
  void CheckLost();
  double SamplesPerFrame(LtcRate rate) const { return settings_.SampleRate / LtcFramesPerSecond(rate); }

  struct Decoder;
  LtcFollowerSettings settings_;
  std::unique_ptr<Decoder> decoder_;
  std::int64_t fed_ = 0;
  LtcState state_ = LtcState::Lost;
  std::optional<LtcRate> signalRate_;
  std::optional<LtcFrame> last_;
  // The first frame after silence, when its own length told no rate
  // clearly: it waits for the next one.
  std::unique_ptr<LTCFrameExt> held_;
  // A frame off the run, waiting for the next to make it a jump.
  std::optional<LtcFrame> candidate_;
  int disagreeing_ = 0;  // frames in a row whose length says another rate
  int agreeing_ = 0;     // frames read at signalRate_ since it was last set
};

}  // namespace lumora
