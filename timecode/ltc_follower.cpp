#include "timecode/ltc_follower.h"

#include <ltc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumora {

struct LtcFollower::Decoder {
  LTCDecoder* d = nullptr;
  ~Decoder() {
    if (d) ltc_decoder_free(d);
  }
};

namespace {

// Frames the decoder may hold between two reads; one Feed of a second of
// audio at 30 fps stays well inside.
constexpr int DecoderQueue = 64;
// A first frame whose length is this near a rate's is taken at once.
constexpr double ClearLength = 0.015;
// How far one bit's length may be off the frame's mean for an even frame.
constexpr double EvenBits = 0.2;

int Bcd(unsigned tens, unsigned units) { return static_cast<int>(tens * 10 + units); }

// The rate whose frame length in samples is nearest, if within 4 %.
std::optional<LtcRate> RateOfLength(double samples, double sample_rate, bool drop_frame_bit) {
  if (samples <= 0) return std::nullopt;
  const double fps = sample_rate / samples;
  int nearest = 24;
  for (int c : {25, 30}) {
    if (std::fabs(fps - c) < std::fabs(fps - nearest)) nearest = c;
  }
  if (std::fabs(fps - nearest) > 0.04 * nearest) return std::nullopt;
  if (nearest == 24) return LtcRate::Fps24;
  if (nearest == 25) return LtcRate::Fps25;
  return drop_frame_bit ? LtcRate::Fps2997Df : LtcRate::Fps30;
}

// True when every bit of the frame took about as long as the others.
bool Even(const LTCFrameExt& ext) {
  double sum = 0;
  for (float t : ext.biphase_tics) sum += t;
  const double mean = sum / LTC_FRAME_BIT_COUNT;
  for (float t : ext.biphase_tics) {
    if (std::fabs(t - mean) > EvenBits * mean) return false;
  }
  return true;
}

}  // namespace

LtcFollower::LtcFollower(const LtcFollowerSettings& settings) : settings_(settings), decoder_(new Decoder) {
  const double guess = settings.Fps.Auto ? 25.0 : LtcFramesPerSecond(settings.Fps.Rate);
  decoder_->d = ltc_decoder_create(static_cast<int>(settings.SampleRate / guess), DecoderQueue);
}

LtcFollower::~LtcFollower() = default;

void LtcFollower::Feed(std::span<const float> samples, std::vector<LtcFrame>& frames) {
  // libltc reads the samples only; its prototype predates const.
  const std::size_t step = 4096;
  for (std::size_t at = 0; at < samples.size(); at += step) {
    const std::size_t n = std::min(step, samples.size() - at);
    ltc_decoder_write_float(decoder_->d, const_cast<float*>(samples.data() + at), n, fed_);
    fed_ += static_cast<std::int64_t>(n);
    Collect(frames);
  }
  CheckLost();
}

void LtcFollower::Feed(std::span<const std::int16_t> samples, std::vector<LtcFrame>& frames) {
  const std::size_t step = 4096;
  for (std::size_t at = 0; at < samples.size(); at += step) {
    const std::size_t n = std::min(step, samples.size() - at);
    ltc_decoder_write_s16(decoder_->d, const_cast<short*>(samples.data() + at), n, fed_);
    fed_ += static_cast<std::int64_t>(n);
    Collect(frames);
  }
  CheckLost();
}

double LtcFollower::ShowTimeMs(std::int64_t number, LtcRate rate) const {
  const std::int64_t day = LtcFramesPerDay(rate);
  std::int64_t frames = (number - LtcFrameNumber(settings_.Offset, rate)) % day;
  if (frames < -day / 2) frames += day;
  if (frames >= day / 2) frames -= day;
  return LtcFrameMs(frames, rate);
}

void LtcFollower::Collect(std::vector<LtcFrame>& frames) {
  LTCFrameExt ext;
  while (ltc_decoder_read(decoder_->d, &ext)) {
    const bool after_gap =
        !last_ || static_cast<double>(ext.off_start - last_->LastBitSample) > LtcLostFrames * SamplesPerFrame(last_->Rate);
    // A gap of three frame times lost the signal, even when it came back
    // within the same block of samples.
    if (after_gap && last_) state_ = LtcState::Lost;
    // Where a frame began is the decoder's estimate; where the one before
    // ended is exact, so straight after it that is the better measure.
    double length = static_cast<double>(ext.off_end - ext.off_start + 1);
    const std::int64_t before = held_ ? held_->off_end + 1 : (after_gap ? -1 : last_->LastBitSample);
    if (before >= 0) {
      const double since = static_cast<double>(ext.off_end + 1 - before);
      const double longest = SamplesPerFrame(LtcRate::Fps24), shortest = SamplesPerFrame(LtcRate::Fps30);
      if (since > 0.95 * shortest && since < 1.05 * longest) length = since;
    }
    std::optional<LtcRate> measured = RateOfLength(length, settings_.SampleRate, ext.ltc.dfbit != 0);
    // After a cut-short frame the decoder's estimate may be off by more;
    // near the signal's rate, it is that rate.
    if (!measured && signalRate_ && std::fabs(length / SamplesPerFrame(*signalRate_) - 1) < 0.1) measured = signalRate_;
    if (!measured) {
      held_.reset();
      continue;
    }
    // The first frame after silence has only the decoder's estimate; when
    // that says no rate clearly, the next frame tells.
    if (after_gap && !held_ && std::fabs(length / SamplesPerFrame(*measured) - 1) > ClearLength) {
      held_ = std::make_unique<LTCFrameExt>(ext);
      continue;
    }
    if (held_) {
      Emit(*held_, *measured, frames);
      held_.reset();
    }
    Emit(ext, *measured, frames);
  }
}

void LtcFollower::Emit(const LTCFrameExt& ext, LtcRate measured, std::vector<LtcFrame>& frames) {
  const LTCFrame& f = ext.ltc;
  // One frame that looks like another rate does not change the signal's;
  // until a rate has been seen twice in a row, any reading replaces it.
  std::optional<LtcRate> rate = measured;
  if (signalRate_ && rate != signalRate_ && agreeing_ >= 2) {
    if (++disagreeing_ < LtcRateChangeFrames) rate = signalRate_;
  } else {
    disagreeing_ = 0;
  }
  if (rate != signalRate_) {
    disagreeing_ = 0;
    agreeing_ = 0;
  }
  ++agreeing_;
  LtcFrame out;
  out.Label = {Bcd(f.hours_tens, f.hours_units), Bcd(f.mins_tens, f.mins_units), Bcd(f.secs_tens, f.secs_units),
               Bcd(f.frame_tens, f.frame_units)};
  const LtcLabel& l = out.Label;
  // BCD that no clock shows is a misread, not a time.
  if (f.hours_units > 9 || f.mins_units > 9 || f.secs_units > 9 || f.frame_units > 9 || l.Hours > 23 ||
      l.Minutes > 59 || l.Seconds > 59 || l.Frames >= LtcNominalFps(*rate)) {
    return;
  }
  out.Rate = *rate;
  out.Number = LtcFrameNumber(l, *rate);
  out.Reverse = ext.reverse != 0;
  // Forwards or backwards, the sample after off_end is the first one
  // after the frame is complete.
  out.LastBitSample = ext.off_end + 1;
  out.ShowTimeMs = ShowTimeMs(out.Number, *rate);

  signalRate_ = *rate;
  if (out.Reverse) {
    candidate_.reset();
    Take(out, LtcState::Jump, frames);
    return;
  }
  if (state_ == LtcState::Lost || !last_) {
    // The first frame of a signal is taken at once when its bits came at
    // an even pace; in noise it too waits for the next one.
    if (Even(ext)) {
      candidate_.reset();
      Take(out, LtcState::Locked, frames);
    } else if (candidate_ && Continues(out, *candidate_)) {
      Take(*candidate_, LtcState::Locked, frames);
      candidate_.reset();
      Take(out, LtcState::Locked, frames);
    } else {
      candidate_ = out;
    }
    return;
  }
  if (Continues(out, *last_)) {
    candidate_.reset();
    Take(out, LtcState::Locked, frames);
    return;
  }
  // Off the run: taken once the next frame goes on from it (a jump when it
  // moved more than the jump rule allows), else a misread.
  if (candidate_ && Continues(out, *candidate_)) {
    const double elapsed_ms =
        static_cast<double>(candidate_->LastBitSample - last_->LastBitSample) * 1000.0 / settings_.SampleRate;
    const bool jump = std::fabs(candidate_->ShowTimeMs - (last_->ShowTimeMs + elapsed_ms)) > LtcJumpMs;
    Take(*candidate_, jump ? LtcState::Jump : LtcState::Locked, frames);
    candidate_.reset();
    Take(out, LtcState::Locked, frames);
    return;
  }
  candidate_ = out;
}

bool LtcFollower::Continues(const LtcFrame& frame, const LtcFrame& before) const {
  // Frames the decoder missed in between are allowed for; a number off by
  // one is not.
  const double elapsed = static_cast<double>(frame.LastBitSample - before.LastBitSample) / SamplesPerFrame(frame.Rate);
  return frame.Rate == before.Rate && frame.Number == before.Number + std::llround(elapsed);
}

void LtcFollower::Take(LtcFrame frame, LtcState state, std::vector<LtcFrame>& frames) {
  frame.State = state;
  state_ = state;
  last_ = frame;
  frames.push_back(frame);
}

void LtcFollower::CheckLost() {
  if (state_ == LtcState::Lost || !last_) return;
  if (static_cast<double>(fed_ - last_->LastBitSample) > LtcLostFrames * SamplesPerFrame(last_->Rate)) {
    state_ = LtcState::Lost;
  }
}

}  // namespace lumora
