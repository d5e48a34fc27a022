// The data track in the sound: per 50 ms buffer at most one cue goes into
// the software controller, and the controller's next 25-byte frame goes
// into bit 0 of the buffer's 2205 left samples.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/data_track_frame.h"
#include "controller/software_stream.h"
#include "show/cue_table.h"

namespace lumora {

// Where the software controller's frames come from; the real one is
// EMUCTL_GET25.
class DataTrackFrames {
 public:
  virtual ~DataTrackFrames() = default;
  virtual void Get25(std::uint8_t* frame) = 0;
};

// The frame's 200 bits, most significant bit of byte 0 first, spread over
// the 2205 sample frames: sample frame i carries bit i * 200 / 2205 in bit 0
// of its left sample (the byte at 4 * i, samples being little-endian).
// Everything else stays as it was.
void EmbedDataTrackFrame(std::span<std::uint8_t, WaveBufferBytes> buffer,
                         std::span<const std::uint8_t, DataTrackFrameBytes> frame);

// What the buffer handler works on.
struct WaveCueStream {
  SoftwareStream& Stream;
  SoftwareController& Controller;
  DataTrackFrames& Frames;
  const CueTable& Table;
  std::array<std::uint8_t, DataTrackFrameBytes> DataTrackFrame{};  // the buffer's frame
};

// The buffer-filled handler. A buffer that is not exactly 8820 bytes (the
// short one at the end of the file) is left alone. Otherwise: the cue at
// NextWaveCue goes into the software controller when its time has come by
// the player's read position just after this buffer was filled (at most one
// cue per buffer, with the next cue's free rate sent behind it), then the
// controller's next frame goes into the buffer. Returns whether a frame was
// embedded.
bool MMWaveOutBufferFilled(WaveCueStream& s, std::span<std::uint8_t> data, std::size_t filled, std::int64_t positionMs);

}  // namespace lumora
