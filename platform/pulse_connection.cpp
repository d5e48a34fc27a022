/*
 * Carries a PulseAudio client through connecting, waiting and tear-down on a threaded main loop.
 * Callers start the loop, lock it, connect a context and then wait for their own stream; the waits
 * poll the state and release the lock between looks so that the loop's thread can advance it.
 * Shutdown undoes this in reverse, and the closing functions null the caller's pointers, so
 * calling them again does nothing.
 */
#include "platform/pulse_connection.h"

#include <cstdint>

namespace lumora::pulse {

pa_threaded_mainloop* StartLoop() {
  pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
  if (loop && pa_threaded_mainloop_start(loop) < 0) {
    pa_threaded_mainloop_free(loop);
    loop = nullptr;
  }
  return loop;
}

void StopLoop(pa_threaded_mainloop*& loop) {
  if (!loop) return;
  pa_threaded_mainloop_stop(loop);
  pa_threaded_mainloop_free(loop);
  loop = nullptr;
}

bool ConnectContext(pa_threaded_mainloop* loop, const char* client, pa_context*& context, std::string& error) {
  context = pa_context_new(pa_threaded_mainloop_get_api(loop), client);
  if (!context || pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    error = context ? pa_strerror(pa_context_errno(context)) : "no context";
    return false;
  }
  const bool settled = WaitFor(loop, [context] {
    const pa_context_state_t s = pa_context_get_state(context);
    return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
  });
  // The wait also ends when the context fails, so the state is looked at again. After a timeout
  // there is no server error to quote, hence the fixed text.
  if (!settled || pa_context_get_state(context) != PA_CONTEXT_READY) {
    error = settled ? pa_strerror(pa_context_errno(context)) : "no answer";
    return false;
  }
  return true;
}

void CloseContext(pa_context*& context) {
  if (!context) return;
  // Callbacks are cleared before disconnecting, since the disconnect changes the state and would
  // otherwise call back into a caller that is being torn down.
  pa_context_set_state_callback(context, nullptr, nullptr);
  pa_context_disconnect(context);
  pa_context_unref(context);
  context = nullptr;
}

void CloseStream(pa_stream*& stream) {
  if (!stream) return;
  pa_stream_set_read_callback(stream, nullptr, nullptr);
  pa_stream_set_write_callback(stream, nullptr, nullptr);
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  pa_stream_disconnect(stream);
  pa_stream_unref(stream);
  stream = nullptr;
}

void Shutdown(pa_threaded_mainloop*& loop, pa_context*& context, pa_stream*& stream) {
  if (!loop) return;
  pa_threaded_mainloop_lock(loop);
  CloseStream(stream);
  CloseContext(context);
  // The lock must be released before StopLoop: stopping waits for the loop's thread, which needs
  // the lock to finish.
  pa_threaded_mainloop_unlock(loop);
  StopLoop(loop);
}

pa_buffer_attr ServerChosenBuffer() {
  pa_buffer_attr attr;
  // In these fields (uint32_t)-1 asks the server for its default.
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = static_cast<std::uint32_t>(-1);
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(-1);
  attr.fragsize = static_cast<std::uint32_t>(-1);
  return attr;
}

StreamState WaitUntilReady(pa_threaded_mainloop* loop, pa_stream* stream) {
  const bool settled = WaitFor(loop, [stream] {
    const pa_stream_state_t s = pa_stream_get_state(stream);
    return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
  });
  if (!settled) return StreamState::NoAnswer;
  return pa_stream_get_state(stream) == PA_STREAM_READY ? StreamState::Ready : StreamState::Failed;
}

bool KnownLatency(pa_stream* stream, pa_usec_t& latency) {
  int negative = 0;
  // PulseAudio gives the size and the sign separately, so a negative latency would look like a
  // positive one if the flag were ignored. The call fails while no timing data has arrived; use
  // latency only after true.
  return pa_stream_get_latency(stream, &latency, &negative) == 0 && !negative;
}

}  // namespace lumora::pulse
