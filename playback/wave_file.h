// Reading the show's sound track with libsndfile: any container it reads
// (WAV, AIFF, FLAC, ...), handed out as 16-bit little-endian stereo bytes,
// the layout the data track is embedded in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/ui_language.h"

typedef struct sf_private_tag SNDFILE;

namespace lumora {

struct WaveFileFormat {
  int Major = 0;    // container (SF_FORMAT_TYPEMASK part)
  int Subtype = 0;  // sample encoding (SF_FORMAT_SUBMASK part)
  int Channels = 0;
  int Rate = 0;
  std::int64_t Frames = 0;
  // Only 16-bit PCM, two channels at 44100 Hz makes an 8820-byte buffer
  // exactly 50 ms with the left sample first, which the data track needs.
  bool Playable() const;
};

// "24-bit PCM, mono, 48000 Hz" in the user's language.
std::string DescribeWaveFormat(UiLanguage lang, const WaveFileFormat& f);

class WaveFile {
 public:
  WaveFile() = default;
  WaveFile(const WaveFile&) = delete;
  WaveFile& operator=(const WaveFile&) = delete;
  ~WaveFile();

  // False with libsndfile's reason when the file cannot be read at all.
  bool Open(const std::string& path, std::string& reason);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  const WaveFileFormat& Format() const { return format_; }

  // The read position: milliseconds of sound read so far from the start.
  std::int64_t PositionMs() const;
  std::int64_t PositionFrames() const { return position_; }
  // Moves the read position; false when the file cannot seek there (past
  // the end is not an error: the next read gives nothing).
  bool SetPositionMs(std::int64_t ms);

  // Fills dst (a multiple of 4 bytes) with the next sample frames; returns
  // the bytes filled, less than dst.size() only at the end.
  std::size_t Read(std::span<std::uint8_t> dst);

 private:
  SNDFILE* file_ = nullptr;
  int fd_ = -1;  // the open file's descriptor, ours to close
  WaveFileFormat format_;
  std::int64_t position_ = 0;
};

}  // namespace lumora
