// The data track's sizes, shared by the side that makes the sound (the
// player and its outputs), the software controller that makes the frames
// and the decoder that reads them back: one frame of 25 bytes per 50 ms
// buffer of 16-bit stereo at 44100 Hz.
#pragma once

#include <cstddef>

namespace lumora {

// Bytes of one data-track frame.
inline constexpr std::size_t DataTrackFrameBytes = 25;
// Stereo sample frames in one buffer: 50 ms at 44100 Hz.
inline constexpr std::size_t SampleFramesPerBuffer = 2205;
// Bytes of one buffer: two 16-bit samples per sample frame (8820).
inline constexpr std::size_t WaveBufferBytes = 4 * SampleFramesPerBuffer;

}  // namespace lumora
