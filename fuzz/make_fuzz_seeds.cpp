// Writes the seed inputs of the fuzz targets whose formats are binary or
// made by the program, so that each run starts from a valid input instead
// of from nothing: the demo show as a file and as lmrtool dump prints it,
// LUMORA.CFG as the program writes it, wave files in a few encodings, and
// data-track frames raw and as hex. The text formats have
// their seeds in fuzz/seeds/.
//
//   make_fuzz_seeds FOLDER   (one subfolder per target)
#include <sndfile.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emuctl/soft_controller.h"
#include "show/config.h"
#include "show/cue_table.h"
#include "show/dump_text.h"
#include "show/show_file.h"
#include "tools/demo_show.h"

namespace {

namespace fs = std::filesystem;

bool Write(const fs::path& path, const void* data, std::size_t size) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

bool ShowSeeds(const fs::path& folder) {
  lumora::CueTable table;
  lumora::BuildDemoShow(table);
  const std::vector<std::uint8_t> all = lumora::ShowBytes(table, false);
  return Write(folder / "demo.LMR", all.data(), all.size());
}

// The demo show as lmrtool dump prints it, in both time forms.
bool DumpSeeds(const fs::path& folder) {
  lumora::CueTable table;
  lumora::BuildDemoShow(table);
  const std::string minutes = lumora::DumpShow(table, false), seconds = lumora::DumpShow(table, true);
  return Write(folder / "demo.txt", minutes.data(), minutes.size()) &&
         Write(folder / "demo_seconds.txt", seconds.data(), seconds.size());
}

bool ConfigSeeds(const fs::path& folder) {
  lumora::Settings s;
  bool ok = true;
  // The defaults, and the other clock sources with the card chosen; each
  // with a hardware type the program remembers.
  for (std::uint8_t source = 0; source < 4; ++source) {
    s.ClockSource = source;
    s.VexioActive = source == 1;
    s.VexioChosen = s.VexioActive;
    const auto bytes = lumora::EncodeConfig(s, 2 * source + 1);
    ok = Write(folder / ("LUMORA" + std::to_string(source) + ".CFG"), bytes.data(), bytes.size()) && ok;
  }
  return ok;
}

// A tenth of a second of a tone in the given container and encoding.
bool WaveSeed(const fs::path& path, int format, int channels, int rate) {
  fs::create_directories(path.parent_path());
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = rate;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (f == nullptr) return false;
  const int frames = rate / 10;
  std::vector<short> samples(static_cast<std::size_t>(frames * channels));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples[static_cast<std::size_t>(i * channels + c)] =
          static_cast<short>(8000 * std::sin(2 * M_PI * 440.0 * i / rate + c));
  const bool ok = sf_writef_short(f, samples.data(), frames) == frames;
  return sf_close(f) == 0 && ok;
}

bool WaveSeeds(const fs::path& folder) {
  bool ok = WaveSeed(folder / "stereo16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100);
  ok = WaveSeed(folder / "mono8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000) && ok;
  ok = WaveSeed(folder / "stereo24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 48000) && ok;
  ok = WaveSeed(folder / "float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 22050) && ok;
  return ok;
}

// Frames as the software controller makes them: raw, and one hex line each.
bool FrameSeeds(const fs::path& folder) {
  lumora::SoftControllerState state;
  std::vector<std::uint8_t> raw;
  std::string hex;
  for (const char* command : {"R0001", "H00035", "N40", "P150", "M000F"}) {
    lumora::InterpretCommand(state, command);
    std::array<std::uint8_t, lumora::DataTrackFrameBytes> frame{};
    lumora::NextDataTrackFrame(state, frame);
    raw.insert(raw.end(), frame.begin(), frame.end());
    for (std::uint8_t b : frame) {
      char two[4];
      std::snprintf(two, sizeof two, "%02x ", b);
      hex += two;
    }
    hex.back() = '\n';
  }
  return Write(folder / "frames.raw", raw.data(), raw.size()) && Write(folder / "frames.hex", hex.data(), hex.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
    return 2;
  }
  const fs::path folder = argv[1];
  const bool ok = ShowSeeds(folder / "fuzz_show_file") && DumpSeeds(folder / "fuzz_dump_text") &&
                  ConfigSeeds(folder / "fuzz_config") && WaveSeeds(folder / "fuzz_wave_file") &&
                  FrameSeeds(folder / "fuzz_decode_frames");
  if (!ok) std::fprintf(stderr, "make_fuzz_seeds: cannot write the seeds into %s\n", argv[1]);
  return ok ? 0 : 1;
}
