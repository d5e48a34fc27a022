/*
 * Fills a wave file with seeded random samples, one second per write, and reads a file from end to
 * end while discarding its bytes.
 */
#include "bench/noise_sound.h"

#include <sndfile.h>

#include <cstdio>
#include <random>
#include <vector>

namespace lumora::bench {

bool WriteNoiseSound(const std::string& path, int minutes, unsigned seed) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  std::mt19937 rng(seed);
  std::vector<short> block(2 * 44100);
  for (int s = 0; s < minutes * 60; ++s) {
    // The low 16 bits of each draw cover the whole range of a short: 0x8000 becomes -32768.
    for (auto& v : block) v = static_cast<short>(rng() & 0xFFFF);
    if (sf_writef_short(f, block.data(), 44100) != 44100) {
      sf_close(f);
      return false;
    }
  }
  // Closing can still fail while finishing the file, so its result counts too.
  return sf_close(f) == 0;
}

void ReadThrough(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  std::vector<char> block(1 << 20);
  // A block that comes back short, at the end or on an error, ends the loop.
  while (std::fread(block.data(), 1, block.size(), f) == block.size()) {
  }
  std::fclose(f);
}

}  // namespace lumora::bench
