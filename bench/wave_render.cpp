// What WAVE play costs. First the buffer handler as the player calls it,
// once per 50 ms of sound: one cue into the software controller, one frame
// from libemuctl and 2205 bit changes; median and p99 per buffer, against
// the 50 ms it has. Then lmrtool render of a long show against plain copies
// of the same sound file, side by side in one run, several rounds, the
// sound file in the page cache; the median of each:
//
//   cp                  cp IN COPY (a new file, not waited for on the disk)
//   render              lmrtool render to a new OUT (renamed into place
//                       without waiting for the disk, as cp leaves its copy)
//   dd bs=1M            read and write in 1 MB blocks, what any program that
//                       changes the samples must at least do
//   cp + sync COPY      the copy, then its data on the disk
//   render, replacing   lmrtool render over an existing OUT, which waits for
//                       the new data on the disk before the rename
//
// Before every timed run the disk is brought up to date (sync, not timed),
// so that no run pays for the writing-back of the one before.
//
//   wave_render [--minutes N] [--rounds N] [--folder DIR]
//   (60 minutes, 9 rounds by default)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/noise_sound.h"
#include "bench/timed_run.h"
#include "controller/emuctl_controller.h"
#include "playback/data_track.h"
#include "playback/emuctl_frames.h"
#include "show/show_file.h"

namespace {

using lumora::bench::ReadThrough;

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
  std::vector<std::uint8_t> buf(WaveBufferBytes, 0x5A);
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

struct Variant {
  const char* name;
  std::vector<double> seconds;
  double Median() const {
    std::vector<double> s = seconds;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0 : s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
  }
  double Min() const { return seconds.empty() ? 0 : *std::min_element(seconds.begin(), seconds.end()); }
  double Max() const { return seconds.empty() ? 0 : *std::max_element(seconds.begin(), seconds.end()); }
};

}  // namespace

int main(int argc, char** argv) {
  int minutes = 60;
  int rounds = 9;
  std::string folder = std::filesystem::temp_directory_path();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--minutes")
      minutes = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--rounds")
      rounds = std::max(1, std::atoi(argv[i + 1]));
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
  const std::string copy = dir + "/copy.wav", out = dir + "/out.wav";
  FILE* sf = std::fopen(show.c_str(), "wb");
  const std::vector<std::uint8_t> bytes = ShowBytes(table, false);
  std::fwrite(bytes.data(), 1, bytes.size(), sf);
  std::fclose(sf);
  std::printf("writing %d minutes of sound ...\n", minutes);
  std::fflush(stdout);
  if (!bench::WriteNoiseSound(in, minutes, 3)) {
    std::fprintf(stderr, "wave_render: cannot write %s\n", in.c_str());
    return 1;
  }
  ReadThrough(in);
  const std::string lmrtool = BesideThisBench("lmrtool");
  Variant cp{"cp"}, render{"render"}, dd{"dd bs=1M"}, cpSync{"cp + sync COPY"}, replace{"render, replacing"};
  // One timed run after the disk has caught up; false when it failed.
  auto timed = [&](Variant& v, const std::vector<std::vector<std::string>>& steps) {
    sync();
    double total = 0;
    for (const auto& step : steps) {
      const double s = TimedRunSeconds(step);
      if (s < 0) {
        std::fprintf(stderr, "wave_render: %s failed; its files are left in %s\n", step[0].c_str(), dir.c_str());
        return false;
      }
      total += s;
    }
    v.seconds.push_back(total);
    return true;
  };
  std::error_code ignored;
  std::printf("%d rounds of cp, render, dd, cp + sync, render replacing ...\n", rounds);
  std::fflush(stdout);
  for (int round = 0; round < rounds; ++round) {
    std::filesystem::remove(copy, ignored);
    std::filesystem::remove(out, ignored);
    if (!timed(cp, {{"cp", in, copy}})) return 1;
    if (!timed(render, {{lmrtool, "render", show, in, out}})) return 1;
    std::filesystem::remove(copy, ignored);
    if (!timed(dd, {{"dd", "if=" + in, "of=" + copy, "bs=1M", "status=none"}})) return 1;
    std::filesystem::remove(copy, ignored);
    if (!timed(cpSync, {{"cp", in, copy}, {"sync", copy}})) return 1;
    // out.wav is there from the render above.
    if (!timed(replace, {{lmrtool, "render", show, in, out}})) return 1;
  }
  std::filesystem::remove_all(dir);
  const double sound = minutes * 60.0;
  std::printf("%d minutes of sound (%d cues), %d rounds; seconds, median (min .. max):\n", minutes, table.CueCount(),
              rounds);
  for (const Variant* v : {&cp, &render, &dd, &cpSync, &replace}) {
    std::printf("  %-18s %6.2f  (%.2f .. %.2f)  %5.0f times real time\n", v->name, v->Median(), v->Min(), v->Max(),
                sound / v->Median());
  }
  std::printf("render / cp = %.2f; render / dd bs=1M = %.2f; render replacing / (cp + sync COPY) = %.2f\n",
              render.Median() / cp.Median(), render.Median() / dd.Median(), replace.Median() / cpSync.Median());
  return 0;
}
