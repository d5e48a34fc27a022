// Reads a video file back through FFmpeg's libraries, for the tests of
// lmrtool video: each picture as RGB, the sound as 16-bit samples, and what
// the streams are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::testing {

struct DecodedVideo {
  bool ok = false;
  std::string error;
  std::string container;           // the demuxer's name ("mov,mp4,...", "matroska,webm")
  std::string video_codec, audio_codec;
  int width = 0, height = 0;
  double fps = 0;
  std::vector<std::vector<std::uint8_t>> frames;  // RGB, rows top to bottom
  std::vector<short> samples;                     // interleaved
  int channels = 0, rate = 0;
};

DecodedVideo DecodeVideo(const std::string& path);

}  // namespace lumora::testing
