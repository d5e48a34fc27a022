// Sound-server and ALSA outputs that ask for their samples. The pulse one
// writes from the server's write callback on the threaded main loop; the
// ALSA one from a thread of its own that waits on the device.
#include <alsa/asoundlib.h>
#include <pulse/pulseaudio.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "platform/alsa_pcm.h"
#include "platform/audio_stream_out.h"
#include "platform/pulse_connection.h"
#include "platform/pulse_ltc_stream.h"

namespace lumora {
namespace {

constexpr std::uint32_t OutRate = 48000;
// 60 ms in the server's buffer: short enough that a jump is heard soon, long
// enough that a busy machine does not run it dry.
constexpr std::uint32_t TargetBytes = OutRate * 60 / 1000 * sizeof(float);

// A sink the server does not know is missing; every other refusal is the
// server's.
CaptureError SinkErrorOf(int pa_error) {
  return pa_error == PA_ERR_NOENTITY ? CaptureError::DeviceMissing : CaptureError::NoServer;
}

class PulseStreamOut final : public AudioStreamOut {
 public:
  explicit PulseStreamOut(std::string sink) : sink_(std::move(sink)) {}
  ~PulseStreamOut() override { Stop(); }

  bool Start(Fill fill, CaptureFailure& failure) override {
    fill_ = std::move(fill);
    written_ = 0;
    const bool ok = pulse::StartLtcClient(loop_, context_, failure, [&] { return OpenStream(failure); });
    if (!ok) Stop();
    return ok;
  }
  double Rate() const override { return OutRate; }

  void Stop() override { pulse::Shutdown(loop_, context_, stream_); }

 private:
  bool OpenStream(CaptureFailure& failure) {
    stream_ = pulse::NewMonoFloatStream(context_, "LTC out", OutRate, failure);
    if (!stream_) return false;
    pa_stream_set_write_callback(
        stream_, [](pa_stream*, size_t n, void* u) { static_cast<PulseStreamOut*>(u)->Write(n); }, this);
    pa_buffer_attr attr = pulse::ServerChosenBuffer();
    attr.tlength = TargetBytes;
    // Playing from the first sample on: with a pre-buffer the first
    // samples would sound later than the latency says.
    attr.prebuf = 0;
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(stream_, sink_.empty() ? nullptr : sink_.c_str(), &attr, flags, nullptr,
                                   nullptr) < 0) {
      const int e = pa_context_errno(context_);
      failure = {SinkErrorOf(e), pa_strerror(e)};
      return false;
    }
    return pulse::LtcStreamReady(loop_, context_, stream_, sink_, SinkErrorOf, failure);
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
    // The latency of a playback stream is how long a sample written now
    // takes to sound: our first one.
    if (!pulse::KnownLatency(stream_, latency)) latency = 0;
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
    std::string error;
    int err = alsa::OpenPcm(pcm_, device_, SND_PCM_STREAM_PLAYBACK, 0, error);
    if (err < 0) {
      failure = {-err == EBUSY ? CaptureError::DeviceBusy : CaptureError::DeviceMissing, error};
      return false;
    }
    alsa::PcmShape shape{OutRate, 1, AlsaPeriod, 4 * AlsaPeriod};
    if ((err = alsa::SetHwParamsNear(pcm_, SND_PCM_FORMAT_FLOAT_LE, shape)) < 0) {
      failure = {CaptureError::FormatRefused, alsa::ErrorText(device_, err)};
      snd_pcm_close(pcm_);
      pcm_ = nullptr;
      return false;
    }
    rate_ = shape.Rate;
    channels_ = shape.Channels;
    period_ = shape.Period;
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
