// Sound-server and ALSA outputs that ask for their samples. The pulse one
// writes from the server's write callback on the threaded main loop; the
// ALSA one from a thread of its own that waits on the device.
#include <alsa/asoundlib.h>
#include <pulse/pulseaudio.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/audio_stream_out.h"

namespace lumora {
namespace {

constexpr auto ServerWait = std::chrono::seconds(3);
constexpr std::uint32_t OutRate = 48000;
// 60 ms in the server's buffer: short enough that a jump is heard soon, long
// enough that a busy machine does not run it dry.
constexpr std::uint32_t TargetBytes = OutRate * 60 / 1000 * sizeof(float);

class PulseStreamOut final : public AudioStreamOut {
 public:
  explicit PulseStreamOut(std::string sink) : sink_(std::move(sink)) {}
  ~PulseStreamOut() override { Stop(); }

  bool Start(Fill fill, CaptureFailure& failure) override {
    fill_ = std::move(fill);
    written_ = 0;
    loop_ = pa_threaded_mainloop_new();
    if (!loop_ || pa_threaded_mainloop_start(loop_) < 0) {
      failure = {CaptureError::NoServer, "no main loop"};
      return false;
    }
    pa_threaded_mainloop_lock(loop_);
    const bool ok = Connect(failure) && OpenStream(failure);
    pa_threaded_mainloop_unlock(loop_);
    if (!ok) Stop();
    return ok;
  }
  double Rate() const override { return OutRate; }

  void Stop() override {
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    if (stream_) {
      pa_stream_set_write_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
      stream_ = nullptr;
    }
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
      context_ = nullptr;
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
  }

 private:
  template <typename Done>
  bool WaitFor(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + ServerWait;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      pa_threaded_mainloop_unlock(loop_);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      pa_threaded_mainloop_lock(loop_);
    }
    return true;
  }

  bool Connect(CaptureFailure& failure) {
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Lumora LTC");
    if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      failure = {CaptureError::NoServer, context_ ? pa_strerror(pa_context_errno(context_)) : "no context"};
      return false;
    }
    const bool settled = WaitFor([this] {
      const pa_context_state_t s = pa_context_get_state(context_);
      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    if (!settled || pa_context_get_state(context_) != PA_CONTEXT_READY) {
      failure = {CaptureError::NoServer, settled ? pa_strerror(pa_context_errno(context_)) : "no answer"};
      return false;
    }
    return true;
  }

  bool OpenStream(CaptureFailure& failure) {
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, OutRate, 1};
    stream_ = pa_stream_new(context_, "LTC out", &format, nullptr);
    if (!stream_) {
      failure = {CaptureError::FormatRefused, pa_strerror(pa_context_errno(context_))};
      return false;
    }
    pa_stream_set_write_callback(
        stream_, [](pa_stream*, size_t n, void* u) { static_cast<PulseStreamOut*>(u)->Write(n); }, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = TargetBytes;
    // Playing from the first sample on: with a pre-buffer the first
    // samples would sound later than the latency says.
    attr.prebuf = 0;
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(stream_, sink_.empty() ? nullptr : sink_.c_str(), &attr, flags, nullptr,
                                   nullptr) < 0) {
      const int e = pa_context_errno(context_);
      failure = {e == PA_ERR_NOENTITY ? CaptureError::DeviceMissing : CaptureError::NoServer, pa_strerror(e)};
      return false;
    }
    const bool settled = WaitFor([this] {
      const pa_stream_state_t s = pa_stream_get_state(stream_);
      return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
    });
    if (!settled || pa_stream_get_state(stream_) != PA_STREAM_READY) {
      const int e = pa_context_errno(context_);
      failure = {settled ? (e == PA_ERR_NOENTITY ? CaptureError::DeviceMissing : CaptureError::NoServer)
                         : CaptureError::NoServer,
                 (sink_.empty() ? std::string() : sink_ + ": ") + (settled ? pa_strerror(e) : "no answer")};
      return false;
    }
    return true;
  }

  // On the loop's thread.
  void Write(std::size_t bytes) {
    const std::size_t n = bytes / sizeof(float);
    if (n == 0) return;
    void* data = nullptr;
    std::size_t size = n * sizeof(float);
    if (pa_stream_begin_write(stream_, &data, &size) < 0 || !data) return;
    const std::size_t count = size / sizeof(float);
    pa_usec_t latency = 0;
    int negative = 0;
    // The latency of a playback stream is how long a sample written now
    // takes to sound: our first one.
    if (pa_stream_get_latency(stream_, &latency, &negative) != 0 || negative) latency = 0;
    const std::int64_t sounds = MonotonicUs() + static_cast<std::int64_t>(latency);
    fill_(std::span<float>(static_cast<float*>(data), count), written_, sounds);
    pa_stream_write(stream_, data, count * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
    written_ += static_cast<std::int64_t>(count);
  }

  std::string sink_;
  Fill fill_;
  std::int64_t written_ = 0;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
};

constexpr snd_pcm_uframes_t AlsaPeriod = 240;  // 5 ms at 48 kHz

class AlsaStreamOut final : public AudioStreamOut {
 public:
  explicit AlsaStreamOut(std::string device) : device_(std::move(device)) {}
  ~AlsaStreamOut() override { Stop(); }

  bool Start(Fill fill, CaptureFailure& failure) override {
    int err = snd_pcm_open(&pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (err < 0) {
      pcm_ = nullptr;
      failure = {-err == EBUSY ? CaptureError::DeviceBusy : CaptureError::DeviceMissing,
                 device_ + ": " + snd_strerror(err)};
      return false;
    }
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    unsigned rate = OutRate;
    unsigned channels = 1;
    snd_pcm_uframes_t period = AlsaPeriod;
    snd_pcm_uframes_t buffer = 4 * AlsaPeriod;
    if ((err = snd_pcm_hw_params_any(pcm_, hw)) < 0 ||
        (err = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (err = snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_FLOAT_LE)) < 0 ||
        (err = snd_pcm_hw_params_set_channels_near(pcm_, hw, &channels)) < 0 ||
        (err = snd_pcm_hw_params_set_rate_near(pcm_, hw, &rate, nullptr)) < 0 ||
        (err = snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, nullptr)) < 0 ||
        (err = snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer)) < 0 || (err = snd_pcm_hw_params(pcm_, hw)) < 0) {
      failure = {CaptureError::FormatRefused, device_ + ": " + snd_strerror(err)};
      snd_pcm_close(pcm_);
      pcm_ = nullptr;
      return false;
    }
    rate_ = rate;
    channels_ = channels;
    period_ = period;
    fill_ = std::move(fill);
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  double Rate() const override { return rate_; }
  void Stop() override {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    if (pcm_) snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }

 private:
  void Run() {
    std::vector<float> mono(period_), frames(period_ * channels_);
    std::int64_t written = 0;
    while (running_) {
      if (snd_pcm_wait(pcm_, 100) < 0) snd_pcm_prepare(pcm_);
      snd_pcm_sframes_t delay = 0;
      if (snd_pcm_delay(pcm_, &delay) < 0) delay = 0;
      const std::int64_t sounds = MonotonicUs() + static_cast<std::int64_t>(delay) * 1000000 / rate_;
      fill_(std::span<float>(mono), written, sounds);
      for (std::size_t i = 0; i < mono.size(); ++i) {
        for (unsigned c = 0; c < channels_; ++c) frames[i * channels_ + c] = mono[i];
      }
      snd_pcm_sframes_t n = snd_pcm_writei(pcm_, frames.data(), period_);
      if (n < 0) n = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
      if (n > 0) written += n;
    }
  }

  std::string device_;
  snd_pcm_t* pcm_ = nullptr;
  unsigned rate_ = OutRate;
  unsigned channels_ = 1;
  snd_pcm_uframes_t period_ = AlsaPeriod;
  Fill fill_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioStreamOut> MakeAudioStreamOut(const std::string& setting, CaptureFailure& failure) {
  if (setting.empty() || setting == "pulse") return std::make_unique<PulseStreamOut>("");
  if (setting.rfind("pulse:", 0) == 0) return std::make_unique<PulseStreamOut>(setting.substr(6));
  if (setting.rfind("alsa:", 0) == 0 && setting.size() > 5) return std::make_unique<AlsaStreamOut>(setting.substr(5));
  failure = {CaptureError::BadSetting, setting};
  return nullptr;
}

}  // namespace lumora
