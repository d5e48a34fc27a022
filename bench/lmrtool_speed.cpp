// How quick lmrtool is as a user starts it: whole program runs, timed by
// the wall clock, each figure printed against its goal. Asserts nothing.
//
//   true            the floor: starting and ending a program that does nothing
//   dump            lmrtool dump of a 2000-cue show into a file (goal <= 5 ms)
//   cmds            lmrtool cmds of the same show into a file (goal <= 5 ms)
//   render 1 min    lmrtool render of 1 minute of sound to a new OUT, against
//                   cp of the same sound file (goal <= 1.5 x cp)
//   render 60 min   the same for 60 minutes (goal <= 1.1 x cp)
//
// Each figure is the median of the runs, with the lowest and highest run.
// The load average is printed before and after: on a shared machine the
// figures move with it. Before every render and cp run the disk is brought
// up to date (sync, not timed), so no run pays for the one before.
//
//   lmrtool_speed [--runs N] [--rounds N] [--folder DIR] [--lmrtool PATH]
//   (21 runs of the short commands, 5 rounds of render and cp by default;
//   the lmrtool beside this program unless another build's is named, so
//   that two builds can be timed under the same load)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/noise_sound.h"
#include "bench/timed_run.h"
#include "show/show_file.h"

namespace {

using lumora::bench::ReadThrough;

using namespace lumora;
namespace fs = std::filesystem;

struct Figure {
  std::vector<double> seconds;
  double Median() const {
    std::vector<double> s = seconds;
    std::sort(s.begin(), s.end());
    if (s.empty()) return 0;
    return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
  }
  double Min() const { return seconds.empty() ? 0 : *std::min_element(seconds.begin(), seconds.end()); }
  double Max() const { return seconds.empty() ? 0 : *std::max_element(seconds.begin(), seconds.end()); }
};

// 2000 cues over an hour, cycling through types whose commands differ, each
// with a comment, so dump and cmds have every column to write.
void FillShow(CueTable& table) {
  const CueType kinds[] = {CueType::Diss, CueType::Rel, CueType::Snap, CueType::Fade, CueType::Tray};
  const int count = 2000;
  for (int i = 0; i < count; ++i) {
    CueRecord& c = table[static_cast<std::size_t>(i)];
    c = BlankCue();
    c.Type = static_cast<std::uint8_t>(kinds[i % 5]);
    c.Time = static_cast<std::int32_t>(std::int64_t{i} * 60 * 60 * 20 / count);
    c.Target = static_cast<std::uint16_t>(1u << (i % 16));
    c.Param = static_cast<std::uint8_t>(i % 7 == 0 ? 5 : 20 + i % 60);
    c.Level = 5;
    const std::string comment = "cue " + std::to_string(i);
    std::copy(comment.begin(), comment.end(), c.Comment.begin());
  }
  table.SetCueCount(static_cast<std::uint16_t>(count));
}

void PrintMs(const char* name, const Figure& f, double goalMs) {
  const double ms = f.Median() * 1e3;
  std::printf("  %-14s %7.2f ms  (%.2f .. %.2f)", name, ms, f.Min() * 1e3, f.Max() * 1e3);
  if (goalMs > 0) std::printf("  goal <= %.1f ms: %s", goalMs, ms <= goalMs ? "met" : "MISSED");
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 21;
  int rounds = 5;
  std::string folder = fs::temp_directory_path();
  std::string lmrtool = BesideThisBench("lmrtool");
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--runs")
      runs = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--rounds")
      rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--folder")
      folder = argv[i + 1];
    else if (a == "--lmrtool")
      lmrtool = argv[i + 1];
  }
  std::string pattern = folder + "/lumora-speed-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("lmrtool_speed: mkdtemp");
    return 1;
  }
  const std::string dir = pattern;
  const std::string show = dir + "/show.lmr", text = dir + "/out.txt";
  CueTable table;
  FillShow(table);
  {
    const std::vector<std::uint8_t> bytes = ShowBytes(table, false);
    std::ofstream(show, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  std::printf("%s\nload average before: %s (%u cores)\n", lmrtool.c_str(), LoadAverages().c_str(),
              static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN)));

  // The short commands, interleaved so that a burst of load meets all alike.
  Figure floor, dump, cmds;
  for (int r = 0; r < runs; ++r) {
    for (auto [figure, args] : {std::pair{&floor, std::vector<std::string>{"true"}},
                                std::pair{&dump, std::vector<std::string>{lmrtool, "dump", show}},
                                std::pair{&cmds, std::vector<std::string>{lmrtool, "cmds", show}}}) {
      const double s = TimedRunSeconds(args, text);
      if (s < 0) {
        std::fprintf(stderr, "lmrtool_speed: %s failed; its files are left in %s\n", args[0].c_str(), dir.c_str());
        return 1;
      }
      figure->seconds.push_back(s);
    }
  }
  std::printf("2000 cues, %d runs each; wall time, median (min .. max):\n", runs);
  PrintMs("true", floor, 0);
  PrintMs("lmrtool dump", dump, 5);
  PrintMs("lmrtool cmds", cmds, 5);
  // On a busy machine starting any program is slow; what lmrtool adds to it.
  std::printf("  over the floor: dump %+.2f ms, cmds %+.2f ms\n", (dump.Median() - floor.Median()) * 1e3,
              (cmds.Median() - floor.Median()) * 1e3);
  std::fflush(stdout);

  const std::string in = dir + "/in.wav", copy = dir + "/copy.wav", out = dir + "/out.wav";
  for (const auto& [minutes, goal] : {std::pair{1, 1.5}, std::pair{60, 1.1}}) {
    if (!bench::WriteNoiseSound(in, minutes, 7)) {
      std::fprintf(stderr, "lmrtool_speed: cannot write %s\n", in.c_str());
      return 1;
    }
    ReadThrough(in);
    Figure cp, render;
    std::error_code ignored;
    for (int r = 0; r < rounds; ++r) {
      for (auto [figure, args] : {std::pair{&cp, std::vector<std::string>{"cp", in, copy}},
                                  std::pair{&render, std::vector<std::string>{lmrtool, "render", show, in, out}}}) {
        fs::remove(copy, ignored);
        fs::remove(out, ignored);
        sync();
        const double s = TimedRunSeconds(args);
        if (s < 0) {
          std::fprintf(stderr, "lmrtool_speed: %s failed; its files are left in %s\n", args[0].c_str(),
                       dir.c_str());
          return 1;
        }
        figure->seconds.push_back(s);
      }
    }
    const double ratio = render.Median() / cp.Median();
    std::printf("%d minute(s) of sound, %d rounds; median (min .. max):\n", minutes, rounds);
    PrintMs("cp", cp, 0);
    PrintMs("lmrtool render", render, 0);
    std::printf("  render / cp = %.2f  goal <= %.1f: %s\n", ratio, goal, ratio <= goal ? "met" : "MISSED");
    std::fflush(stdout);
  }
  fs::remove_all(dir);
  std::printf("load average after: %s\n", LoadAverages().c_str());
  return 0;
}
