// What WAVE play costs. First the buffer handler as the player calls it,
// once per 50 ms of sound: one cue into the software controller, one frame
// from libemuctl and 2205 bit changes; median and p99 per buffer, against
// the 50 ms it has. Then lmrtool render of a long show against a plain copy
// of the same sound file, side by side in one run.
//
//   wave_render [--minutes N] [--folder DIR]   (60 minutes by default)
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "controller/emuctl_controller.h"
#include "playback/data_track.h"
#include "playback/emuctl_frames.h"
#include "show/show_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace lumora;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A show with a cue every 2.5 s over the whole length, cycling through
// types whose commands make one or several frames.
void FillShow(CueTable& table, int minutes) {
  const CueType kinds[] = {CueType::Diss, CueType::Rel, CueType::Snap, CueType::Fade, CueType::Tray};
  const int count = std::min(2000, minutes * 60 * 2 / 5);
  for (int i = 0; i < count; ++i) {
    CueRecord& c = table[static_cast<std::size_t>(i)];
    c.Type = static_cast<std::uint8_t>(kinds[i % 5]);
    c.Time = static_cast<std::int32_t>(std::int64_t{i} * minutes * 60 * 20 / count);
    c.Target = static_cast<std::uint16_t>(1u << (i % 16));
    c.Param = static_cast<std::uint8_t>(i % 7 == 0 ? 5 : 20 + i % 60);
    c.Level = 5;
    c.Comment.fill(' ');
  }
  table.SetCueCount(static_cast<std::uint16_t>(count));
}

void BenchHandler(const CueTable& table) {
  SoftwareStream stream;
  EmuctlController controller;
  EmuctlFrames frames;
  WaveCueStream cues{stream, controller, frames, table, {}};
  std::vector<std::uint8_t> buf(kDataTrackBufferBytes, 0x5A);
  const int n = 72000;  // one hour of buffers
  std::vector<double> us(n);
  for (int b = 0; b < n; ++b) {
    const auto t0 = Clock::now();
    MMWaveOutBufferFilled(cues, buf, buf.size(), std::int64_t{b + 1} * 50);
    us[static_cast<std::size_t>(b)] = Seconds(Clock::now() - t0) * 1e6;
  }
  std::sort(us.begin(), us.end());
  std::printf("buffer handler: %d buffers, %d cues dispatched\n", n, stream.NextWaveCue);
  std::printf("  median %.2f us, p99 %.2f us, max %.2f us per buffer (budget 50000 us)\n", us[us.size() / 2],
              us[us.size() * 99 / 100], us.back());
}

bool WriteLongSound(const std::string& path, int minutes) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  std::mt19937 rng(3);
  std::vector<short> block(2 * 44100);
  for (int s = 0; s < minutes * 60; ++s) {
    for (auto& v : block) v = static_cast<short>(rng() & 0xFFFF);
    if (sf_writef_short(f, block.data(), 44100) != 44100) {
      sf_close(f);
      return false;
    }
  }
  sf_close(f);
  return true;
}

// Wall time of a program run, or a negative value when it failed.
double TimeRun(const std::vector<std::string>& args) {
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double s = Seconds(Clock::now() - t0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int minutes = 60;
  std::string folder = std::filesystem::temp_directory_path();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--minutes")
      minutes = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--folder")
      folder = argv[i + 1];
  }
  CueTable table;
  FillShow(table, minutes);
  BenchHandler(table);

  std::string pattern = folder + "/lumora-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("wave_render: mkdtemp");
    return 1;
  }
  const std::string dir = pattern;
  const std::string show = dir + "/show.lmr", in = dir + "/in.wav";
  FILE* sf = std::fopen(show.c_str(), "wb");
  const std::vector<std::uint8_t> bytes = ShowBytes(table, false);
  std::fwrite(bytes.data(), 1, bytes.size(), sf);
  std::fclose(sf);
  std::printf("writing %d minutes of sound ...\n", minutes);
  std::fflush(stdout);
  if (!WriteLongSound(in, minutes)) {
    std::fprintf(stderr, "wave_render: cannot write %s\n", in.c_str());
    return 1;
  }
  const std::string lmrtool = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "lmrtool").string();
  // Twice each, alternating, so that neither profits alone from a warm cache.
  double copy = 1e9, render = 1e9;
  for (int round = 0; round < 2; ++round) {
    const double c = TimeRun({"cp", in, dir + "/copy.wav"});
    const double r = TimeRun({lmrtool, "render", show, in, dir + "/out.wav"});
    if (c < 0 || r < 0) {
      std::fprintf(stderr, "wave_render: %s failed; its files are left in %s\n", c < 0 ? "cp" : "lmrtool render",
                   dir.c_str());
      return 1;
    }
    copy = std::min(copy, c);
    render = std::min(render, r);
  }
  std::filesystem::remove_all(dir);
  const double sound = minutes * 60.0;
  std::printf("render of %d minutes (%d cues): %.2f s, %.0f times real time\n", minutes, table.CueCount(), render,
              sound / render);
  std::printf("cp of the same file: %.2f s; render / cp = %.2f\n", copy, render / copy);
  return 0;
}
