// The long sound files the render benchmarks run on.
#pragma once

#include <string>

namespace lumora::bench {

// Writes `minutes` of 16-bit stereo noise at 44.1 kHz as a wave file, the
// same for the same seed; false when it could not be written.
bool WriteNoiseSound(const std::string& path, int minutes, unsigned seed);

// Reads the whole file once, so that every run after finds it in the page
// cache.
void ReadThrough(const std::string& path);

}  // namespace lumora::bench
