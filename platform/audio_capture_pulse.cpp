// A sound server input: a record stream of mono float samples from a
// source (or a sink's monitor), on libpulse's threaded main loop. Each
// fragment is stamped from what has arrived: the newest sample came in now,
// less the source's latency the server reports (the lowest of its last
// reports, see ReportedLag).
#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/audio_capture.h"
#include "platform/pulse_connection.h"
#include "platform/pulse_ltc_stream.h"

namespace lumora {
namespace {

constexpr std::uint32_t CaptureRate = 48000;
// Fragments of 5 ms keep the stamps close to the samples.
constexpr std::uint32_t FragmentBytes = CaptureRate / 200 * sizeof(float);
// Blocks kept when nobody reads, about 2 s.
constexpr std::size_t MaxWaiting = 400;

CaptureError ErrorOf(int pa_error) {
  switch (pa_error) {
    case PA_ERR_NOENTITY: return CaptureError::DeviceMissing;
    case PA_ERR_BUSY: return CaptureError::DeviceBusy;
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_INVALID: return CaptureError::FormatRefused;
    default: return CaptureError::NoServer;
  }
}

class PulseCapture final : public AudioCapture {
 public:
  explicit PulseCapture(std::string source) : source_(std::move(source)) {}
  ~PulseCapture() override { Close(); }

  bool Open(CaptureFailure& failure) override {
    const bool ok = pulse::StartLtcClient(loop_, context_, failure, [&] { return OpenStream(failure); });
    if (!ok) Close();
    return ok;
  }
  double Rate() const override { return CaptureRate; }
  std::int64_t LatencyUs() const override { return latency_.load(); }

  bool Read(CaptureBlock& block, int timeout_ms, CaptureFailure& failure) override {
    block.Samples.clear();
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return !waiting_.empty() || failed_; });
    if (failed_) {
      failure = {CaptureError::ReadFailed, "the sound server closed the stream"};
      return false;
    }
    if (waiting_.empty()) return true;
    block = std::move(waiting_.front());
    waiting_.pop_front();
    return true;
  }

  void Close() override { pulse::Shutdown(loop_, context_, stream_); }

 private:
  bool OpenStream(CaptureFailure& failure) {
    stream_ = pulse::NewMonoFloatStream(context_, "LTC in", CaptureRate, failure);
    if (!stream_) return false;
    pa_stream_set_read_callback(
        stream_, [](pa_stream*, size_t, void* u) { static_cast<PulseCapture*>(u)->Take(); }, this);
    pa_stream_set_state_callback(
        stream_,
        [](pa_stream* s, void* u) {
          if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s))) static_cast<PulseCapture*>(u)->Fail();
        },
        this);
    pa_buffer_attr attr = pulse::ServerChosenBuffer();
    attr.fragsize = FragmentBytes;
    // The timing updates keep the source's latency current.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_record(stream_, source_.empty() ? nullptr : source_.c_str(), &attr, flags) < 0) {
      const int e = pa_context_errno(context_);
      failure = {ErrorOf(e), pa_strerror(e)};
      return false;
    }
    return pulse::LtcStreamReady(loop_, context_, stream_, source_, ErrorOf, failure);
  }

  // On the loop's thread: every fragment waiting, stamped. The newest
  // sample in hand came in now, less the source's latency and the way from
  // the server (as ReportedLag takes them); every sample before it, one
  // sample time earlier. The
  // stream's interpolated latency is not used: between the server's
  // reports (up to 1.5 s apart) it is a guess that wanders by milliseconds,
  // and at the stream's start it is off by more than half a second.
  void Take() {
    const std::int64_t now = MonotonicUs();
    std::int64_t waiting = static_cast<std::int64_t>(pa_stream_readable_size(stream_) / sizeof(float));
    if (const pa_timing_info* info = pa_stream_get_timing_info(stream_)) {
      const std::int64_t made =
          static_cast<std::int64_t>(info->timestamp.tv_sec) * 1000000 + info->timestamp.tv_usec;
      if (made != reportMadeUs_) {
        reportMadeUs_ = made;
        lag_.Report(static_cast<std::int64_t>(info->source_usec + info->transport_usec));
      }
    }
    const std::int64_t lag = lag_.Us();
    bool first = true;
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (waiting > 0) {
      if (pa_stream_peek(stream_, &data, &bytes) < 0) return;
      if (bytes == 0) break;
      CaptureBlock block;
      const std::size_t n = bytes / sizeof(float);
      if (data) {
        const auto* f = static_cast<const float*>(data);
        block.Samples.assign(f, f + n);
      } else {
        block.Samples.assign(n, 0.0f);  // a hole in the stream
      }
      block.FirstSampleUs = BlockStartUs(now, lag, waiting, CaptureRate);
      if (first) latency_ = now - block.FirstSampleUs;
      first = false;
      waiting -= static_cast<std::int64_t>(n);
      pa_stream_drop(stream_);
      {
        std::lock_guard lock(mutex_);
        if (waiting_.size() >= MaxWaiting) waiting_.pop_front();
        waiting_.push_back(std::move(block));
      }
      cv_.notify_one();
    }
  }

  void Fail() {
    {
      std::lock_guard lock(mutex_);
      failed_ = true;
    }
    cv_.notify_one();
  }

  std::string source_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::atomic<std::int64_t> latency_{0};
  ReportedLag lag_;
  std::int64_t reportMadeUs_ = -1;  // when the timing report last used was made
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<CaptureBlock> waiting_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<AudioCapture> MakePulseCapture(std::string source) {
  return std::make_unique<PulseCapture>(std::move(source));
}

}  // namespace lumora
