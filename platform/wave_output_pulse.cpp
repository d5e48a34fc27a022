// The sound server output: libpulse's asynchronous API on a threaded main
// loop. PipeWire desktops serve the same protocol through pipewire-pulse.
// The stream asks for bytes in its own pieces; they come out of the byte
// queue, so however little room the server grants, the player's ten
// buffers are all accepted at the start.
//
// The ten buffers of lead live in the server: its buffer is as long as the
// lead, and a buffer counts against the ten until it has been played, not
// merely handed over. The sound then carries on for up to 500 ms while this
// process gets no CPU (a busy machine takes it from all our threads at
// once); with only a short server buffer, a pause of a few tens of ms ran
// the stream dry, and the silence the server put in shifted every later
// frame of the data track.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>

#include "platform/pulse_connection.h"
#include "platform/wave_byte_queue.h"
#include "platform/wave_output.h"

namespace lumora {
namespace {

// 200 ms of silence after the last buffer, so that the end is heard whole.
constexpr std::size_t TailBytes = 4 * WaveBufferBytes;
// The player's ten buffers: the most that is queued and not yet heard.
constexpr std::size_t LeadBytes = WaveBufferCount * WaveBufferBytes;

WaveOutputError ErrorOf(int pa_error) {
  switch (pa_error) {
    case PA_ERR_NOENTITY: return WaveOutputError::DeviceMissing;
    case PA_ERR_BUSY: return WaveOutputError::DeviceBusy;
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_INVALID: return WaveOutputError::FormatRefused;
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_TIMEOUT: return WaveOutputError::NoServer;
    default: return WaveOutputError::NoServer;
  }
}

class PulseWaveOutput final : public WaveOutput {
 public:
  explicit PulseWaveOutput(std::string clientName) : client_(std::move(clientName)) {}
  ~PulseWaveOutput() override {
    WaveOutputFailure ignored;
    Close(ignored);
  }

  bool Open(RoomCallback onRoom, WaveOutputFailure& failure) override {
    queue_.Clear();
    onRoom_ = std::move(onRoom);
    writable_ = 0;
    drained_ = false;
    draining_ = false;
    loop_ = pulse::StartLoop();
    if (!loop_) {
      failure = {WaveOutputError::NoServer, "no main loop"};
      return false;
    }
    pa_threaded_mainloop_lock(loop_);
    bool ok = Connect(failure) && ReadSink() && OpenStream(failure);
    if (ok) {
      writable_ = pa_stream_writable_size(stream_);
      // The server splits the latency asked for between the sink and the
      // stream's buffer; the sink's share is unplayed sound too, which
      // the stream's room does not show.
      const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream_);
      sinkShare_ = granted && granted->tlength < LeadBytes ? LeadBytes - granted->tlength : 0;
    }
    pa_threaded_mainloop_unlock(loop_);
    if (!ok) {
      WaveOutputFailure ignored;
      Close(ignored);
    }
    return ok;
  }

  SinkReport Sink() const override { return sink_; }

  // Whole buffers that are neither waiting here nor unplayed in the server.
  std::size_t Room() override {
    if (!stream_) return 0;
    pa_threaded_mainloop_lock(loop_);
    const std::size_t room = RoomLocked();
    pa_threaded_mainloop_unlock(loop_);
    return room;
  }

  // The server's playing position of the stream, interpolated between its
  // timing reports; from the stream's first sample on, once it plays.
  std::optional<HeardFrames> Heard() override {
    if (!stream_) return std::nullopt;
    std::optional<HeardFrames> heard;
    pa_threaded_mainloop_lock(loop_);
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    pa_usec_t played = 0;
    if (timing && timing->playing && pa_stream_get_time(stream_, &played) == 0) {
      heard = HeardFrames{static_cast<std::int64_t>(played * WaveRate / 1000000), MonotonicUs()};
    }
    pa_threaded_mainloop_unlock(loop_);
    return heard;
  }

  bool QueueBlock(std::vector<std::uint8_t>& block, std::size_t bytes, WaveOutputFailure& failure) override {
    if (!stream_) {
      failure = {WaveOutputError::WriteFailed, "not open"};
      return false;
    }
    queue_.Push(std::span<const std::uint8_t>(block.data(), bytes));
    pa_threaded_mainloop_lock(loop_);
    Feed(pa_stream_writable_size(stream_));
    pa_threaded_mainloop_unlock(loop_);
    return true;
  }

  void Finish() override {
    if (!stream_) return;
    queue_.Finish(TailBytes);
    pa_threaded_mainloop_lock(loop_);
    Feed(pa_stream_writable_size(stream_));
    pa_threaded_mainloop_unlock(loop_);
  }

  bool Drained() override { return drained_; }

  void Stop() override {
    queue_.Clear();
    if (!stream_) return;
    pa_threaded_mainloop_lock(loop_);
    if (pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr)) pa_operation_unref(op);
    pulse::CloseStream(stream_);
    pa_threaded_mainloop_unlock(loop_);
  }

  bool Close(WaveOutputFailure&) override {
    if (!loop_) return true;
    Stop();
    pulse::Shutdown(loop_, context_, stream_);
    return true;
  }

 private:
  bool Connect(WaveOutputFailure& failure) {
    std::string error;
    if (pulse::ConnectContext(loop_, client_.c_str(), context_, error)) return true;
    failure = {WaveOutputError::NoServer, error};
    return false;
  }

  // The default sink's rate, format and volume, as they are before we play.
  bool ReadSink() {
    std::string name;
    bool done = false;
    struct ServerInfoCtx {
      std::string* name;
      bool* done;
    } sctx{&name, &done};
    pa_operation* op = pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* i, void* u) {
          auto* c = static_cast<ServerInfoCtx*>(u);
          if (i && i->default_sink_name) *c->name = i->default_sink_name;
          *c->done = true;
        },
        &sctx);
    if (op) {
      pulse::WaitFor(loop_, [&] { return done; });
      pa_operation_cancel(op);
      pa_operation_unref(op);
    }
    if (name.empty()) return true;  // nothing known; the stream will tell
    done = false;
    struct SinkCtx {
      SinkReport* report;
      bool* done;
    } kctx{&sink_, &done};
    op = pa_context_get_sink_info_by_name(
        context_, name.c_str(),
        [](pa_context*, const pa_sink_info* i, int eol, void* u) {
          auto* c = static_cast<SinkCtx*>(u);
          if (i) {
            c->report->Known = true;
            c->report->Name = i->name ? i->name : "";
            c->report->Rate = i->sample_spec.rate;
            c->report->Signed16 = i->sample_spec.format == PA_SAMPLE_S16LE;
            bool full = i->volume.channels > 0;
            for (unsigned ch = 0; ch < i->volume.channels; ++ch) {
              if (i->volume.values[ch] != PA_VOLUME_NORM) full = false;
            }
            c->report->FullVolume = full && !i->mute;
          }
          if (eol != 0 || !i) *c->done = true;
        },
        &kctx);
    if (op) {
      pulse::WaitFor(loop_, [&] { return done; });
      pa_operation_cancel(op);
      pa_operation_unref(op);
    }
    return true;
  }

  bool OpenStream(WaveOutputFailure& failure) {
    const pa_sample_spec format{PA_SAMPLE_S16LE, WaveRate, 2};
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    stream_ = pa_stream_new(context_, "Lumora show", &format, &map);
    if (!stream_) {
      failure = {WaveOutputError::FormatRefused, pa_strerror(pa_context_errno(context_))};
      return false;
    }
    pa_stream_set_write_callback(
        stream_, [](pa_stream*, size_t n, void* u) { static_cast<PulseWaveOutput*>(u)->Feed(n); }, this);
    // The server holds the whole lead, so that the lead of the sound over
    // the read position stays the player's ten buffers; it asks again for
    // every buffer played.
    pa_buffer_attr attr = pulse::ServerChosenBuffer();
    attr.tlength = static_cast<std::uint32_t>(LeadBytes);
    attr.minreq = static_cast<std::uint32_t>(WaveBufferBytes);
    // Sound from the first buffer on; the rest follow at once, as they
    // are all read at the start.
    attr.prebuf = static_cast<std::uint32_t>(WaveBufferBytes);
    pa_cvolume volume;
    pa_cvolume_set(&volume, 2, PA_VOLUME_NORM);  // the data track needs 100 %
    // The timing flags keep the playing position at hand (Heard) without
    // asking the server each time.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_NO_REMIX_CHANNELS |
                                                      PA_STREAM_NO_REMAP_CHANNELS | PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, &volume, nullptr) < 0) {
      const int e = pa_context_errno(context_);
      failure = {ErrorOf(e), pa_strerror(e)};
      return false;
    }
    const pulse::StreamState state = pulse::WaitUntilReady(loop_, stream_);
    if (state != pulse::StreamState::Ready) {
      const bool settled = state == pulse::StreamState::Failed;
      const int e = pa_context_errno(context_);
      failure = {settled ? ErrorOf(e) : WaveOutputError::NoServer, settled ? pa_strerror(e) : "no answer"};
      return false;
    }
    return true;
  }

  // With the loop locked (or on its thread).
  std::size_t RoomLocked() {
    const std::size_t waiting = queue_.Available();
    const std::size_t free = writable_ + sinkShare_ > waiting ? writable_ + sinkShare_ - waiting : 0;
    return std::min(queue_.Room(), free / WaveBufferBytes);
  }

  // On the loop's thread (or with the loop locked): as many bytes as the
  // server wants and the queue holds; at the end, the drain.
  void Feed(std::size_t wanted) {
    if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY) return;
    while (wanted > 0) {
      std::size_t n = std::min(wanted, queue_.Available());
      if (n == 0) break;
      void* data = nullptr;
      if (pa_stream_begin_write(stream_, &data, &n) < 0 || !data || n == 0) break;
      const std::size_t got = queue_.Pull(std::span<std::uint8_t>(static_cast<std::uint8_t*>(data), n));
      if (got == 0) {
        pa_stream_cancel_write(stream_);
        break;
      }
      pa_stream_write(stream_, data, got, nullptr, 0, PA_SEEK_RELATIVE);
      wanted -= std::min(wanted, got);
    }
    // What the server has room for is what has been played since it was
    // last filled: a buffer that has left the queue may thereby have
    // played too, and the player may refill.
    writable_ = pa_stream_writable_size(stream_);
    if (onRoom_ && RoomLocked() > 0) onRoom_();
    if (!draining_ && queue_.Finished()) {
      draining_ = true;
      pa_operation* op = pa_stream_drain(
          stream_, [](pa_stream*, int, void* u) { static_cast<PulseWaveOutput*>(u)->drained_ = true; }, this);
      if (op)
        pa_operation_unref(op);
      else
        drained_ = true;
    }
  }

  std::string client_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  WaveByteQueue queue_{WaveBufferCount};
  RoomCallback onRoom_;
  // The bytes the server takes now: its buffer less what is unplayed in
  // it. Used on the loop's thread or with the loop locked.
  std::size_t writable_ = 0;
  std::size_t sinkShare_ = 0;
  SinkReport sink_;
  std::atomic<bool> drained_{false};
  bool draining_ = false;
};

}  // namespace

std::unique_ptr<WaveOutput> MakePulseWaveOutput(std::string clientName) {
  return std::make_unique<PulseWaveOutput>(std::move(clientName));
}

}  // namespace lumora
