// The steps the LTC input and the LTC output take alike on the sound
// server, with their failures told as CaptureFailure: the context, a mono
// float stream, and the wait until the stream is ready. How each stream
// connects (record or playback, its buffer, its callbacks) stays with it.
#pragma once

#include <pulse/pulseaudio.h>

#include <cstdint>
#include <string>

#include "platform/audio_capture.h"
#include "platform/pulse_connection.h"

namespace lumora::pulse {

// With the loop locked: our client's context, connected and ready.
inline bool ConnectLtcContext(pa_threaded_mainloop* loop, pa_context*& context, CaptureFailure& failure) {
  std::string error;
  if (ConnectContext(loop, "Lumora LTC", context, error)) return true;
  failure = {CaptureError::NoServer, error};
  return false;
}

// A started loop with our context connected, then open() run with the loop
// locked; false with the failure, what was made left to the caller's
// tear-down.
template <typename Open>
bool StartLtcClient(pa_threaded_mainloop*& loop, pa_context*& context, CaptureFailure& failure, Open open) {
  loop = StartLoop();
  if (!loop) {
    failure = {CaptureError::NoServer, "no main loop"};
    return false;
  }
  pa_threaded_mainloop_lock(loop);
  const bool ok = ConnectLtcContext(loop, context, failure) && open();
  pa_threaded_mainloop_unlock(loop);
  return ok;
}

// With the loop locked: a new stream of mono float samples at rate, or
// nullptr with the failure.
inline pa_stream* NewMonoFloatStream(pa_context* context, const char* name, std::uint32_t rate,
                                     CaptureFailure& failure) {
  const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, rate, 1};
  pa_stream* stream = pa_stream_new(context, name, &format, nullptr);
  if (!stream) failure = {CaptureError::FormatRefused, pa_strerror(pa_context_errno(context))};
  return stream;
}

// With the loop locked, after the stream's connect call: true once it is
// ready; else false with the failure, the server's error told by error_of
// and prefixed with the device when one was named.
inline bool LtcStreamReady(pa_threaded_mainloop* loop, pa_context* context, pa_stream* stream,
                           const std::string& device, CaptureError (*error_of)(int), CaptureFailure& failure) {
  const StreamState state = WaitUntilReady(loop, stream);
  if (state == StreamState::Ready) return true;
  const bool settled = state == StreamState::Failed;
  const int e = pa_context_errno(context);
  failure = {settled ? error_of(e) : CaptureError::NoServer,
             (device.empty() ? std::string() : device + ": ") + (settled ? pa_strerror(e) : "no answer")};
  return false;
}

}  // namespace lumora::pulse
