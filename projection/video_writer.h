// A show's pictures (and its sound) written as a video file through
// FFmpeg's libraries. The container follows the file name: .mkv holds FFV1
// pictures and FLAC sound, both lossless (so the sound's data track
// survives); anything else is MP4 with H.264 pictures and AAC sound.
// The file is written under `write_path` (a temporary the caller renames),
// while `name_path` decides the container.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "projection/light_sum.h"

namespace lumora {

struct VideoSettings {
  std::string NamePath;   // the file the user asked for: its extension picks the container
  std::string WritePath;  // where the bytes go
  int Width = 1280, Height = 720;
  int Fps = 25;
  std::string AudioPath;     // "" for none; any file libsndfile reads
  double AudioFrom = 0;      // the show time of the first frame: where the sound starts
};

// True when the file name asks for the lossless form (.mkv, any case).
bool LosslessVideoName(const std::string& path);

// The encoder behind one interface, so that programs that only sometimes
// write video can load FFmpeg's many libraries only then (see
// video_module.h).
class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;
  // Opens the encoders and the file; false with the reason.
  virtual bool Open(const VideoSettings& settings, std::string& error) = 0;
  // The next picture, at the size opened (and its time's share of sound).
  virtual bool AddFrame(const RgbFrame& frame, std::string& error) = 0;
  // Flushes the encoders and closes the file.
  virtual bool Finish(std::string& error) = 0;
  // The encoder chosen for the pictures ("libx264", "ffv1", ...).
  virtual std::string VideoCodecName() const = 0;
};

class VideoWriter : public VideoEncoder {
 public:
  VideoWriter();
  ~VideoWriter() override;
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  bool Open(const VideoSettings& settings, std::string& error) override;
  bool AddFrame(const RgbFrame& frame, std::string& error) override;
  bool Finish(std::string& error) override;
  std::string VideoCodecName() const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumora
