// Reads the data track back out of sound: bit 0 of the left samples, one
// 25-byte frame per 2205 sample frames (50 ms at 44100 Hz). Frame bit k
// (byte k / 8, most significant bit first) lies in the sample frames from
// ceil(2205 k / 200) to ceil(2205 (k + 1) / 200) - 1 of its buffer. Built
// from the track's format alone, not from the encoder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/data_track_frame.h"
#include "devices/frame_decoder.h"

namespace lumora {

struct TrackFrame {
  std::array<std::uint8_t, DataTrackFrameBytes> Bytes{};
  // Every sample of each bit says the same; a sound chain that touched the
  // samples breaks this even where the bits still read right.
  bool SamplesAgree = true;
};

// Bit 0 of every left sample of 16-bit little-endian stereo bytes; with
// rightFirst the first sample of the bytes is taken as a right sample (a
// capture that starts in the middle of a sample frame).
std::vector<std::uint8_t> LeftLowBits(std::span<const std::uint8_t> stereo16, bool rightFirst = false);

// The frame of the buffer that begins at sample frame start (start + 2205
// must fit). Each bit reads as most of its samples say.
TrackFrame ReadTrackFrame(std::span<const std::uint8_t> lowBits, std::size_t start);

// A buffer carries a sound frame: samples agree, symbols and checksum hold.
bool TrackFrameSound(const TrackFrame& f);

// The first sample frame at which a sound frame begins, if any.
std::optional<std::size_t> FindTrackStart(std::span<const std::uint8_t> lowBits);

}  // namespace lumora
