// Sound files and shows written for the WAVE tests.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "show/cue_table.h"
#include "show/show_file.h"
#include "tests/show/temp_dir.h"

namespace lumora::testing {

// Stereo 16-bit samples (left, right, left, ...) with every bit random, so
// that a changed bit anywhere shows.
inline std::vector<short> NoiseSamples(std::size_t frames, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::vector<short> s(2 * frames);
  for (auto& v : s) v = static_cast<short>(rng() & 0xFFFF);
  return s;
}

inline bool WriteSound(const std::string& path, const std::vector<short>& samples, int channels = 2, int rate = 44100,
                       int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  const sf_count_t frames = static_cast<sf_count_t>(samples.size() / channels);
  const bool ok = sf_writef_short(f, samples.data(), frames) == frames;
  sf_close(f);
  return ok;
}

inline std::vector<short> ReadSound(const std::string& path, SF_INFO* infoOut = nullptr) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<short> s(static_cast<std::size_t>(info.frames) * info.channels);
  sf_readf_short(f, s.data(), info.frames);
  sf_close(f);
  if (infoOut) *infoOut = info;
  return s;
}

}  // namespace lumora::testing
