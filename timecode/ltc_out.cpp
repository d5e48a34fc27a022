#include "timecode/ltc_out.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

// Points the fit keeps: about 3 s of 5 to 20 ms callbacks.
constexpr std::size_t FitPoints = 256;
// A point this far off the line means the device restarted or skipped:
// the line starts again from it.
constexpr double RestartUs = 20000;
// Once the line stands, a point this far off it was taken late or early:
// the thread that took it lost the CPU between reading the device and the
// clock, as on a busy machine. It is left out, else the frames follow it.
constexpr double StrayUs = 1500;
// Points off the line one after another are the device's own: they are
// taken (and start the line again when they are that far off).
constexpr int MovedAfter = 4;
// The most the device's rate may be off its nominal one.
constexpr double MaxDrift = 500e-6;
// Requests of a starting device whose moments are not taken.
constexpr int SettlingRequests = 2;
// The most a frame is stretched or squeezed to catch up with the clock.
constexpr double MaxStretch = 0.015;

}  // namespace

ClockReading CounterClockReader::Read() {
  ClockReading r;
  r.Running = counter_.IsOn();
  if (r.Running) {
    if (auto step = phase_.PresentStep(counter_)) {
      r.ShowMs = step->Value * 10.0;
      r.AtUs = step->BeganUs;
      return r;
    }
  }
  r.ShowMs = counter_.Read() * 10.0;
  r.AtUs = CounterPhase::NowUs();
  return r;
}

void SoundClockFit::Add(std::int64_t sample, std::int64_t sounds_us) {
  const double off = points_.empty() ? 0.0 : std::fabs(SoundUs(sample) - static_cast<double>(sounds_us));
  if (Ready() && off > StrayUs && ++strays_ < MovedAfter) return;
  strays_ = 0;
  if (off > RestartUs) points_.clear();
  points_.emplace_back(sample, sounds_us);
  if (points_.size() > FitPoints) points_.pop_front();
  const double x0 = static_cast<double>(points_.front().first), y0 = static_cast<double>(points_.front().second);
  if (!Ready()) {
    rate_ = nominal_;
    originUs_ = y0 - x0 * 1e6 / rate_;
    return;
  }
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const auto& [x, y] : points_) {
    const double dx = static_cast<double>(x) - x0, dy = static_cast<double>(y) - y0;
    sx += dx;
    sy += dy;
    sxx += dx * dx;
    sxy += dx * dy;
  }
  const double n = static_cast<double>(points_.size());
  const double den = n * sxx - sx * sx;
  if (den <= 0) return;
  const double slope = (n * sxy - sx * sy) / den;  // µs per sample
  if (slope <= 0) return;
  // A device is within a few hundred ppm of its nominal rate; more is a
  // misreading of its moments, not its rate.
  rate_ = std::clamp(1e6 / slope, nominal_ * (1 - MaxDrift), nominal_ * (1 + MaxDrift));
  const double used = 1e6 / rate_;
  const double intercept = (sy - used * sx) / n;
  originUs_ = y0 + intercept - x0 * used;
}

double SoundClockFit::SoundUs(std::int64_t sample) const { return originUs_ + static_cast<double>(sample) * 1e6 / rate_; }

LtcOutGenerator::LtcOutGenerator(double device_rate, LtcRate rate, LtcLabel offset)
    : encoder_(device_rate, rate),
      rate_(rate),
      offsetMs_(LtcFrameMs(LtcFrameNumber(offset, rate), rate)),
      frameMs_(1000.0 / LtcFramesPerSecond(rate)) {}

double LtcOutGenerator::FrameStartMs(std::int64_t n) const { return LtcFrameMs(n, rate_) - offsetMs_; }

void LtcOutGenerator::Fill(std::span<float> out, std::int64_t first, const SoundClockFit& timing,
                           const ClockReading& clock, std::vector<LtcOutStart>* starts) {
  // A clock that jumped or stopped cuts the frame under way short.
  if (current_ && pendingAt_ < pending_.size()) {
    const double st = clock.ShowMs + (timing.SoundUs(first) - static_cast<double>(clock.AtUs)) / 1000.0;
    const double expected = pendingStartMs_ + static_cast<double>(pendingAt_) * 1000.0 / timing.Rate();
    if (!clock.Running || std::fabs(st - expected) > frameMs_ / 2) {
      pending_.clear();
      pendingAt_ = 0;
      current_.reset();
    }
  }
  std::size_t i = 0;
  while (i < out.size()) {
    if (pendingAt_ < pending_.size()) {
      const std::size_t n = std::min(out.size() - i, pending_.size() - pendingAt_);
      std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pendingAt_), n, out.begin() + static_cast<std::ptrdiff_t>(i));
      pendingAt_ += n;
      i += n;
      continue;
    }
    pending_.clear();
    pendingAt_ = 0;
    if (!clock.Running) {
      // The clock stands: so does the code, at once.
      std::fill(out.begin() + static_cast<std::ptrdiff_t>(i), out.end(), 0.0f);
      current_.reset();
      return;
    }
    const std::int64_t sample = first + static_cast<std::int64_t>(i);
    const double st = clock.ShowMs + (timing.SoundUs(sample) - static_cast<double>(clock.AtUs)) / 1000.0;
    std::int64_t n = 0;
    if (current_ && std::fabs(st - FrameStartMs(*current_ + 1)) < frameMs_ / 2) {
      n = *current_ + 1;
    } else {
      // A start or a jump: silence up to the next frame's time.
      n = static_cast<std::int64_t>(std::ceil((st + offsetMs_) / frameMs_ - 1e-9));
      const double gap_ms = FrameStartMs(n) - st;
      const auto gap = static_cast<std::size_t>(std::llround(gap_ms * timing.Rate() / 1000.0));
      current_ = n - 1;
      if (gap > 0) {
        // The gap carries bits of the frame before, up to its sync word,
        // so that a reader has the bits' pace before the first whole frame
        // and finds no frame in them (a frame ends with its sync word).
        std::vector<float> before;
        encoder_.AppendFrame(n - 1, before);
        before.resize(before.size() * 64 / 80);
        const std::size_t tail = std::min(gap, before.size());
        pending_.assign(gap - tail, 0.0f);
        pending_.insert(pending_.end(), before.end() - static_cast<std::ptrdiff_t>(tail), before.end());
        pendingStartMs_ = st;
        continue;
      }
    }
    // This frame lasts until the clock reaches the next one's time, but
    // changes speed by at most MaxStretch, so that an error (the device's
    // moments are known better as it runs) is taken up over a few frames
    // rather than in one frame no reader would take for the same rate.
    const double nominal = frameMs_ * timing.Rate() / 1000.0;
    const double samples =
        std::clamp((FrameStartMs(n + 1) - st) * timing.Rate() / 1000.0, nominal * (1 - MaxStretch), nominal * (1 + MaxStretch));
    encoder_.AppendFrame(n, pending_, samples);
    pendingStartMs_ = st;
    current_ = n;
    if (starts) starts->push_back({n, sample});
  }
}

LtcOut::LtcOut(std::unique_ptr<AudioStreamOut> device, ShowClockReader& clock, LtcRate rate, LtcLabel offset)
    : device_(std::move(device)), clock_(clock), rate_(rate), offset_(offset) {}

LtcOut::~LtcOut() { Stop(); }

bool LtcOut::Start(CaptureFailure& failure) {
  if (!device_) return false;
  // The device's rate is known only once it is open; the generator comes
  // with the first request.
  return device_->Start(
      [this](std::span<float> out, std::int64_t first, std::int64_t sounds_us) {
        if (!generator_) {
          fit_ = std::make_unique<SoundClockFit>(device_->Rate());
          generator_ = std::make_unique<LtcOutGenerator>(device_->Rate(), rate_, offset_);
        }
        // The first requests come before the device runs steadily; their
        // moments are not yet the device's.
        if (++requests_ > SettlingRequests) fit_->Add(first, sounds_us);
        if (!fit_->Ready()) {
          std::fill(out.begin(), out.end(), 0.0f);
          return;
        }
        generator_->Fill(out, first, *fit_, clock_.Read());
      },
      failure);
}

void LtcOut::Stop() {
  if (device_) device_->Stop();
}

}  // namespace lumora
