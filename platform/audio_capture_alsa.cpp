// An ALSA input: 16-bit samples at 48 kHz (or what the device offers
// nearest), the first channel of as many as it insists on. Each block is
// stamped from the delay the device reports just before the read.
#include <alsa/asoundlib.h>

#include <cerrno>

#include "platform/audio_capture.h"

namespace lumora {
namespace {

constexpr unsigned WantedRate = 48000;
constexpr snd_pcm_uframes_t PeriodFrames = 240;  // 5 ms at 48 kHz

// ALSA returns negated errno values, hence the sign flip: -EBUSY arrives here as EBUSY. Every code
// other than the two listed, a refused permission included, counts as a missing device.
CaptureError OpenErrorOf(int err) {
  switch (-err) {
    case EBUSY:
    case EAGAIN: return CaptureError::DeviceBusy;
    default: return CaptureError::DeviceMissing;
  }
}

// Open negotiates the format and starts the stream; each Read then waits, asks for the delay,
// notes the time and fetches at most one period, in that order. An empty block with true means
// nothing to hand over yet, or a stream just restarted.
class AlsaCapture final : public AudioCapture {
 public:
  explicit AlsaCapture(std::string device) : device_(std::move(device)) {}
  ~AlsaCapture() override { Close(); }

  bool Open(CaptureFailure& failure) override {
    int err = snd_pcm_open(&pcm_, device_.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (err < 0) {
      pcm_ = nullptr;
      failure = {OpenErrorOf(err), device_ + ": " + snd_strerror(err)};
      return false;
    }
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    unsigned rate = WantedRate;
    unsigned channels = 1;
    snd_pcm_uframes_t period = PeriodFrames;
    // Sixteen periods are 3840 frames, 80 ms at 48 kHz: about how long the reader may fall behind
    // before the device overruns.
    snd_pcm_uframes_t buffer = 16 * PeriodFrames;
    // The near calls write the granted values back into these locals, which is why they are copied
    // to the members afterwards. The stream is started here because Read waits for data before its
    // first read.
    if ((err = snd_pcm_hw_params_any(pcm_, hw)) < 0 ||
        (err = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (err = snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16_LE)) < 0 ||
        (err = snd_pcm_hw_params_set_channels_near(pcm_, hw, &channels)) < 0 ||
        (err = snd_pcm_hw_params_set_rate_near(pcm_, hw, &rate, nullptr)) < 0 ||
        (err = snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, nullptr)) < 0 ||
        (err = snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer)) < 0 ||
        (err = snd_pcm_hw_params(pcm_, hw)) < 0 || (err = snd_pcm_prepare(pcm_)) < 0 ||
        (err = snd_pcm_start(pcm_)) < 0) {
      failure = {CaptureError::FormatRefused, device_ + ": " + snd_strerror(err)};
      Close();
      return false;
    }
    rate_ = rate;
    channels_ = channels;
    period_ = period;
    return true;
  }
  double Rate() const override { return rate_; }
  std::int64_t LatencyUs() const override { return latency_; }

  bool Read(CaptureBlock& block, int timeout_ms, CaptureFailure& failure) override {
    block.Samples.clear();
    if (!pcm_) {
      failure = {CaptureError::ReadFailed, "not open"};
      return false;
    }
    int ready = snd_pcm_wait(pcm_, timeout_ms);
    if (ready == 0) return true;
    snd_pcm_sframes_t delay = 0;
    // A failed delay query is treated as -EPIPE, so that recover prepares the stream again.
    // Preparing does not set a capture running, hence the start that follows.
    if (ready < 0 || snd_pcm_delay(pcm_, &delay) < 0) {
      // An overrun: start again rather than give up.
      if (snd_pcm_recover(pcm_, ready < 0 ? ready : -EPIPE, 1) < 0 || snd_pcm_start(pcm_) < 0) {
        failure = {CaptureError::ReadFailed, device_};
        return false;
      }
      return true;
    }
    // The clock is read next to the delay and before the frames are fetched, so both describe the
    // same moment; fetching first would shrink the delay.
    const std::int64_t now = MonotonicUs();
    std::vector<std::int16_t> frames(period_ * channels_);
    const snd_pcm_sframes_t got = snd_pcm_readi(pcm_, frames.data(), period_);
    if (got == -EAGAIN) return true;
    if (got < 0) {
      if (snd_pcm_recover(pcm_, static_cast<int>(got), 1) < 0) {
        failure = {CaptureError::ReadFailed, device_ + ": " + snd_strerror(static_cast<int>(got))};
        return false;
      }
      snd_pcm_start(pcm_);
      return true;
    }
    block.Samples.resize(static_cast<std::size_t>(got));
    // Frames are interleaved: with two channels this takes indices 0, 2, 4 and so on. Dividing by
    // 32768 maps -32768 to -1.0 and 32767 to just under 1.
    for (snd_pcm_sframes_t i = 0; i < got; ++i) block.Samples[i] = frames[i * channels_] / 32768.0f;
    // delay: frames captured and not yet read, the oldest being our first.
    latency_ = static_cast<std::int64_t>(delay) * 1000000 / rate_;
    // A delay of 480 frames at 48000 Hz is 10000 µs, so the block is stamped 10 ms before now.
    block.FirstSampleUs = now - latency_;
    return true;
  }

  void Close() override {
    if (pcm_) snd_pcm_close(pcm_);
    // Clearing the handle lets Close run twice, as it does when Open fails and the destructor
    // follows.
    pcm_ = nullptr;
  }

 private:
  std::string device_;
  snd_pcm_t* pcm_ = nullptr;
  unsigned rate_ = WantedRate;
  unsigned channels_ = 1;
  snd_pcm_uframes_t period_ = PeriodFrames;
  std::int64_t latency_ = 0;
};

}  // namespace

std::unique_ptr<AudioCapture> MakeAlsaCapture(std::string device) {
  return std::make_unique<AlsaCapture>(std::move(device));
}

}  // namespace lumora
