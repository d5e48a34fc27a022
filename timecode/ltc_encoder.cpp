/*
 * Turns frame numbers into LTC audio through libltc: AppendFrame labels one frame, encodes its 80
 * bits and appends them as floats, and AppendEnd closes the signal. The libltc encoder keeps the
 * signal's level between calls, so frames appended in a row join up, and AppendEnd resets it for
 * the next signal. EncodeLtcRuns drives both to build a whole signal.
 */
#include "timecode/ltc_encoder.h"

#include <ltc.h>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

LTC_TV_STANDARD StandardOf(LtcRate rate) {
  switch (rate) {
    case LtcRate::Fps24: return LTC_TV_FILM_24;
    case LtcRate::Fps25: return LTC_TV_625_50;
    default: return LTC_TV_525_60;
  }
}

// Speeds an output may ask for: a frame from half to twice its length.
constexpr double SlowestSpeed = 2.0;

}  // namespace

struct LtcEncoder::Impl {
  LTCEncoder* e = nullptr;
  std::vector<ltcsnd_sample_t> buffer;
  ~Impl() {
    if (e) ltc_encoder_free(e);
  }
};

LtcEncoder::LtcEncoder(double sample_rate, LtcRate rate, double level_dbfs)
    : impl_(new Impl), sampleRate_(sample_rate), rate_(rate) {
  const double fps = LtcFramesPerSecond(rate);
  impl_->e = ltc_encoder_create(sample_rate, fps, StandardOf(rate), 0);
  // Half the frame rate makes room for a frame of twice the length, the longest AppendFrame lets
  // through: at 48000 Hz and 25 fps, 3840 samples instead of 1920.
  ltc_encoder_set_buffersize(impl_->e, sample_rate, fps / SlowestSpeed);
  ltc_encoder_set_volume(impl_->e, level_dbfs);
  impl_->buffer.resize(ltc_encoder_get_buffersize(impl_->e));
}

LtcEncoder::~LtcEncoder() = default;

void LtcEncoder::AppendFrame(std::int64_t number, std::vector<float>& out, double samples, bool backwards) {
  LTCEncoder* e = impl_->e;
  const LtcLabel l = LtcLabelOf(number, rate_);
  SMPTETimecode t{};
  t.hours = static_cast<unsigned char>(l.Hours);
  t.mins = static_cast<unsigned char>(l.Minutes);
  t.secs = static_cast<unsigned char>(l.Seconds);
  t.frame = static_cast<unsigned char>(l.Frames);
  t.days = 1;
  t.months = 1;
  ltc_encoder_set_timecode(e, &t);
  LTCFrame frame;
  ltc_encoder_get_frame(e, &frame);
  frame.dfbit = LtcDropFrame(rate_) ? 1 : 0;
  // Parity depends on the other bits, so it comes after the drop-frame bit is set.
  ltc_frame_set_parity(&frame, StandardOf(rate_));
  ltc_encoder_set_frame(e, &frame);

  const double nominal = SamplesPerFrame();
  double speed = samples > 0 ? samples / nominal : 1.0;
  speed = std::clamp(speed, 1.0 / SlowestSpeed, SlowestSpeed);
  for (int i = 0; i < 10; ++i) {
    // Reverse play needs both: the bytes from last to first, and a negative speed, at which libltc
    // also turns round the bits within each byte.
    const int byte = backwards ? 9 - i : i;
    ltc_encoder_encode_byte(e, byte, backwards ? -speed : speed);
  }
  const int n = ltc_encoder_copy_buffer(e, impl_->buffer.data());
  // libltc's samples are unsigned bytes around 128: 255 becomes 1, 1 becomes -1.
  for (int i = 0; i < n; ++i) out.push_back((static_cast<float>(impl_->buffer[i]) - 128.0f) / 127.0f);
}

void LtcEncoder::AppendEnd(std::vector<float>& out) {
  // libltc's own end_encode hands back a whole buffer's worth; the closing
  // transition is just the level flipped for half a bit.
  if (out.empty()) return;
  const float level = out.back();
  // A frame has 80 bits, so 160 halves: 1920 samples give 12.
  const auto half_bit = static_cast<std::size_t>(SamplesPerFrame() / 160.0 + 0.5);
  out.insert(out.end(), half_bit, -level);
  ltc_encoder_reset(impl_->e);
}

std::vector<float> EncodeLtcRuns(LtcEncoder& encoder, const std::vector<LtcRun>& runs) {
  std::vector<float> out;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const LtcRun& run = runs[r];
    if (run.Frames == 0) {
      out.insert(out.end(), static_cast<std::size_t>(run.SilenceSamples), 0.0f);
      continue;
    }
    for (std::int64_t i = 0; i < run.Frames; ++i) {
      encoder.AppendFrame(run.Backwards ? run.First - i : run.First + i, out, 0, run.Backwards);
    }
    if (r + 1 == runs.size() || runs[r + 1].Frames == 0) encoder.AppendEnd(out);
  }
  return out;
}

}  // namespace lumora
