// Writes the demo show's sound track: a quiet 440 Hz tone, 16-bit PCM,
// stereo, 44100 Hz, long enough for the demo show. Built with the programs
// so that a new user has a wave file for WAVE play without looking for one.
//
//   make_demo_tone OUT.wav [SECONDS]
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_demo_tone OUT.wav [SECONDS]\n");
    return 2;
  }
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 120;
  if (seconds <= 0 || seconds > 3600) {
    std::fprintf(stderr, "make_demo_tone: SECONDS must be 1..3600\n");
    return 2;
  }
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(argv[1], SFM_WRITE, &info);
  if (!f) {
    std::fprintf(stderr, "make_demo_tone: %s: %s\n", argv[1], sf_strerror(nullptr));
    return 1;
  }
  std::vector<short> second(2 * 44100);
  for (int i = 0; i < 44100; ++i) {
    // 440 Hz fits a second exactly, so the seconds join without a click.
    const double v = 0.2 * std::sin(2 * M_PI * 440.0 * i / 44100.0);
    second[2 * i] = second[2 * i + 1] = static_cast<short>(std::lround(v * 32767));
  }
  for (int s = 0; s < seconds; ++s) {
    if (sf_writef_short(f, second.data(), 44100) != 44100) {
      std::fprintf(stderr, "make_demo_tone: %s: %s\n", argv[1], sf_strerror(f));
      sf_close(f);
      return 1;
    }
  }
  return sf_close(f) == 0 ? 0 : 1;
}
