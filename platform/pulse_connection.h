// The steps every sound-server client of ours takes the same way: a threaded
// main loop, a context connected and waited for, a stream waited for until
// it is ready or has failed, the stream's latency, and the tear-down. The
// stream's own format, buffer and callbacks stay with each caller.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <string>
#include <thread>

namespace lumora::pulse {

// How long we wait for the server to answer a step before giving up.
inline constexpr auto ServerWait = std::chrono::seconds(3);

// A started threaded main loop, or nullptr (nothing left over) when none
// could be had.
pa_threaded_mainloop* StartLoop();

// Stops and frees the loop (with nothing locked); loop becomes nullptr.
void StopLoop(pa_threaded_mainloop*& loop);

// With the loop locked: waits until done() holds, giving the loop's thread
// the lock between looks; false after ServerWait without it.
template <typename Done>
bool WaitFor(pa_threaded_mainloop* loop, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + ServerWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pa_threaded_mainloop_unlock(loop);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pa_threaded_mainloop_lock(loop);
  }
  return true;
}

// With the loop locked: a new context named client, connected to the
// default server (never spawning one) and ready. On failure false, with the
// reason in error; context may then be set and is the caller's to close.
bool ConnectContext(pa_threaded_mainloop* loop, const char* client, pa_context*& context, std::string& error);

// With the loop locked: disconnects and releases the context, if any.
void CloseContext(pa_context*& context);

// With the loop locked: the stream, if any, without its callbacks,
// disconnected and released.
void CloseStream(pa_stream*& stream);

// The whole connection taken down, stream first, then the context and the
// loop (called with nothing locked; nothing to do without a loop).
void Shutdown(pa_threaded_mainloop*& loop, pa_context*& context, pa_stream*& stream);

// Buffer metrics all left to the server; callers set the ones they need.
pa_buffer_attr ServerChosenBuffer();

// With the loop locked, after the stream's connect call: how it settled.
enum class StreamState { Ready, Failed, NoAnswer };
StreamState WaitUntilReady(pa_threaded_mainloop* loop, pa_stream* stream);

// The stream's latency as the server reports it, when it is known and not
// negative.
bool KnownLatency(pa_stream* stream, pa_usec_t& latency);

}  // namespace lumora::pulse
