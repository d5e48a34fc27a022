// A sound server input: a record stream of mono float samples from a
// source (or a sink's monitor), on libpulse's threaded main loop. Each
// fragment is stamped when it arrives, less the latency the server reports
// for it (the source's own plus what waits in the record buffer).
#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/audio_capture.h"

namespace lumora {
namespace {

constexpr auto ServerWait = std::chrono::seconds(3);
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
    loop_ = pa_threaded_mainloop_new();
    if (!loop_ || pa_threaded_mainloop_start(loop_) < 0) {
      failure = {CaptureError::NoServer, "no main loop"};
      return false;
    }
    pa_threaded_mainloop_lock(loop_);
    const bool ok = Connect(failure) && OpenStream(failure);
    pa_threaded_mainloop_unlock(loop_);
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

  void Close() override {
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    if (stream_) {
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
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
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, CaptureRate, 1};
    stream_ = pa_stream_new(context_, "LTC in", &format, nullptr);
    if (!stream_) {
      failure = {CaptureError::FormatRefused, pa_strerror(pa_context_errno(context_))};
      return false;
    }
    pa_stream_set_read_callback(
        stream_, [](pa_stream*, size_t, void* u) { static_cast<PulseCapture*>(u)->Take(); }, this);
    pa_stream_set_state_callback(
        stream_,
        [](pa_stream* s, void* u) {
          if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s))) static_cast<PulseCapture*>(u)->Fail();
        },
        this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = FragmentBytes;
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_record(stream_, source_.empty() ? nullptr : source_.c_str(), &attr, flags) < 0) {
      const int e = pa_context_errno(context_);
      failure = {ErrorOf(e), pa_strerror(e)};
      return false;
    }
    const bool settled = WaitFor([this] {
      const pa_stream_state_t s = pa_stream_get_state(stream_);
      return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
    });
    if (!settled || pa_stream_get_state(stream_) != PA_STREAM_READY) {
      const int e = pa_context_errno(context_);
      failure = {settled ? ErrorOf(e) : CaptureError::NoServer,
                 (source_.empty() ? std::string() : source_ + ": ") + (settled ? pa_strerror(e) : "no answer")};
      return false;
    }
    return true;
  }

  // On the loop's thread: every fragment waiting, stamped.
  void Take() {
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream_) > 0) {
      if (pa_stream_peek(stream_, &data, &bytes) < 0) return;
      if (bytes == 0) break;
      pa_usec_t latency = 0;
      int negative = 0;
      // The latency of a record stream counts from the capture of the
      // oldest sample still waiting, the first of this fragment.
      const bool known = pa_stream_get_latency(stream_, &latency, &negative) == 0 && !negative;
      CaptureBlock block;
      const std::size_t n = bytes / sizeof(float);
      if (data) {
        const auto* f = static_cast<const float*>(data);
        block.Samples.assign(f, f + n);
      } else {
        block.Samples.assign(n, 0.0f);  // a hole in the stream
      }
      const std::int64_t now = MonotonicUs();
      if (known) latency_ = static_cast<std::int64_t>(latency);
      block.FirstSampleUs = now - latency_.load();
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
