// Where the program's sound goes: one interface in front of the sound
// server (libpulse, which PipeWire desktops serve as well), an ALSA hw:
// device opened with no automatic conversion, and a file for renders.
//
// The data track lives in bit 0 of the left samples, so an output is only
// any use when it hands the samples over unchanged: 16-bit little-endian,
// two channels, 44100 Hz, no resampling, no volume. The pulse output checks
// the sink for that and says when it is not so; the ALSA output refuses
// rather than converts.
//
// The player owns the main thread's side: it queues whole buffers when
// Room() says there is space and refills when told that a buffer has left.
// The room callback may come from any thread (the server's or the device's);
// the player brings the work back to its own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/monotonic_clock.h"

#include "base/data_track_frame.h"

namespace lumora {

// Why an output could not start or stopped working.
enum class WaveOutputError {
  None,
  NoServer,       // no sound server answered in time
  DeviceMissing,  // no such device or sink
  DeviceBusy,     // someone else holds the device
  FormatRefused,  // the device does not take 16-bit stereo 44100 Hz as it is
  WriteFailed,    // writing (file or device) failed
  BadSetting,     // [Wave] Output names nothing this program knows
  NoWaveFile,     // no wave file chosen, or it cannot be positioned
};

struct WaveOutputFailure {
  WaveOutputError Error = WaveOutputError::None;
  std::string Detail;  // the library's or the system's own words, may be empty
};

// What the pulse output found about the sink it plays to.
struct SinkReport {
  bool Known = false;  // the server told us
  std::string Name;
  std::uint32_t Rate = 0;  // Hz
  bool Signed16 = true;    // s16le
  bool FullVolume = true;  // every channel at 100 %
  // The data track arrives unchanged only through a sink at 44100 Hz,
  // 16 bit, at full volume.
  bool Exact() const { return !Known || (Rate == 44100 && Signed16 && FullVolume); }
};

// How far the sound has been heard: the sample frames played out since the
// output was opened, at a moment of MonotonicUs().
struct HeardFrames {
  std::int64_t Frames = 0;
  std::int64_t AtUs = 0;
};

// One player buffer is WaveBufferBytes: 50 ms of 16-bit stereo at 44100 Hz.
inline constexpr std::size_t WaveBufferCount = 10;
inline constexpr std::uint32_t WaveRate = 44100;

class WaveOutput {
 public:
  virtual ~WaveOutput() = default;
  using RoomCallback = std::function<void()>;

  // Opens the device or stream for 16-bit stereo 44100 Hz. onRoom is called
  // (from any thread) whenever a queued buffer has left for the device.
  virtual bool Open(RoomCallback onRoom, WaveOutputFailure& failure) = 0;
  // What the output learnt about the way to the speaker (pulse only).
  virtual SinkReport Sink() const { return {}; }
  // What has been heard of the queued sound, as the server or the device
  // reports its playing position; nullopt while nothing sounds yet, and
  // from an output that keeps no pace of its own (a file).
  virtual std::optional<HeardFrames> Heard() { return std::nullopt; }
  // Whole buffers it takes now without waiting.
  virtual std::size_t Room() = 0;
  // Buffers it takes in one Queue call when the player drives it to the end
  // by itself (WavePlayer::RunToEnd). A file takes many at once: one read
  // and one write for a large block instead of one each per 50 ms.
  virtual std::size_t BlockBuffers() const { return 1; }
  // Told once when the player drives it to the end by itself: the bytes
  // still to come. A file makes room for them on the disk at once, which
  // the file system does far quicker than block by block as they are
  // written; a device has nothing to prepare.
  virtual void WillTake(std::uint64_t bytes) { (void)bytes; }
  // Takes the first `bytes` of block: one buffer (at most WaveBufferBytes,
  // a multiple of 4), or up to BlockBuffers() of them back to back. An
  // output that hands the bytes to a device copies them; the file output
  // takes the vector over instead and leaves one of its own (of any size)
  // in block's place, so that rendering copies no block once more on its
  // way to the writing thread.
  virtual bool QueueBlock(std::vector<std::uint8_t>& block, std::size_t bytes, WaveOutputFailure& failure) = 0;
  // The end of the file: what is queued plays out completely, followed by
  // at least 200 ms of silence so that no server drops the last block.
  virtual void Finish() = 0;
  // True once everything queued before Finish has been handed on.
  virtual bool Drained() = 0;
  // At once: whatever waits is dropped.
  virtual void Stop() = 0;
  // Releases the device; a file output makes its file final here when it
  // was finished, and removes it otherwise.
  virtual bool Close(WaveOutputFailure& failure) = 0;
};

// The output lumora.ini's [Wave] Output names: "pulse" (also for an empty
// setting), "alsa:DEVICE" or "file:PATH". nullptr with BadSetting when the
// text names none of them.
std::unique_ptr<WaveOutput> MakeWaveOutput(const std::string& setting, WaveOutputFailure& failure);

std::unique_ptr<WaveOutput> MakePulseWaveOutput(std::string clientName);
std::unique_ptr<WaveOutput> MakeAlsaWaveOutput(std::string device);
// Writes WAV, or FLAC when the path ends in ".flac", beside the target under
// a temporary name and renames it into place on Close after Finish.
std::unique_ptr<WaveOutput> MakeFileWaveOutput(std::string path);

}  // namespace lumora
