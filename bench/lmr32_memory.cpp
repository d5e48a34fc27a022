// What lmr32 holds in memory with a 2000-cue show open in Edit mode, as the
// kernel counts it (/proc/PID/smaps_rollup): the resident size (RSS, every
// page mapped, shared library pages included), the proportional size (PSS,
// shared pages divided among the processes that map them) and the private
// pages. Each run starts lmr32 afresh on the offscreen platform and reads
// the figures once they have stopped growing. Asserts nothing. Run it
// under dbus-run-session to count what the session bus costs as well.
//
//   lmr32_memory [--runs N] [--top N]
//   (3 runs; --top lists the N mappings of the last run that hold most)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/timed_run.h"
#include "show/show_file.h"

namespace {

using namespace lumora;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double GoalMiB = 40;

struct Memory {
  long rssKb = -1, pssKb = -1, privateKb = -1, anonymousKb = -1;
  int objects = 0;  // shared objects mapped
};

Memory Read(pid_t pid) {
  Memory m;
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long kb = 0;
  std::string unit;
  std::string line;
  long priv = 0;
  bool any = false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    if (!(fields >> key >> kb)) continue;
    if (key == "Rss:") m.rssKb = kb, any = true;
    if (key == "Pss:") m.pssKb = kb;
    if (key == "Anonymous:") m.anonymousKb = kb;
    if (key == "Private_Clean:" || key == "Private_Dirty:") priv += kb;
  }
  if (any) m.privateKb = priv;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> names;
  while (std::getline(maps, line)) {
    const auto slash = line.find('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) names.push_back(line.substr(slash));
  }
  std::sort(names.begin(), names.end());
  m.objects = static_cast<int>(std::unique(names.begin(), names.end()) - names.begin());
  return m;
}

// The mappings of the process by file, largest resident size first.
void PrintTop(pid_t pid, int top) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  std::map<std::string, long> rss;
  std::string line, current;
  while (std::getline(in, line)) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
      const auto slash = line.find_first_of("/[");
      current = slash == std::string::npos ? "[anonymous]" : line.substr(slash);
    } else if (line.rfind("Rss:", 0) == 0) {
      rss[current] += std::atol(line.c_str() + 4);
    }
  }
  std::vector<std::pair<long, std::string>> sorted;
  for (const auto& [name, kb] : rss) sorted.emplace_back(kb, name);
  std::sort(sorted.rbegin(), sorted.rend());
  std::printf("largest mappings (RSS):\n");
  for (int i = 0; i < top && i < static_cast<int>(sorted.size()); ++i) {
    std::printf("  %8.2f MiB  %s\n", sorted[static_cast<std::size_t>(i)].first / 1024.0,
                sorted[static_cast<std::size_t>(i)].second.c_str());
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  int top = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (a == "--top") top = std::max(0, std::atoi(argv[i + 1]));
  }
  std::string pattern = fs::temp_directory_path().string() + "/lumora-memory-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("lmr32_memory: mkdtemp");
    return 1;
  }
  const std::string dir = pattern;
  const std::string show = dir + "/SHOW.LMR";
  CueTable table;
  for (int i = 0; i < 2000; ++i) {
    CueRecord& c = table[static_cast<std::size_t>(i)];
    c = BlankCue();
    c.Type = static_cast<std::uint8_t>(i % 2 ? CueType::Diss : CueType::Fade);
    c.Time = i * 20;
    c.Target = static_cast<std::uint16_t>(1u << (i % 16));
    c.Param = static_cast<std::uint8_t>(20 + i % 60);
    c.Level = 5;
  }
  table.SetCueCount(2000);
  const std::vector<std::uint8_t> bytes = ShowBytes(table, false);
  std::ofstream(show, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  const std::string lmr32 = BesideThisBench("lmr32");
  std::printf("load average before: %s\n", LoadAverages().c_str());

  std::vector<double> rss, pss, priv, anon;
  int objects = 0;
  for (int r = 0; r < runs; ++r) {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("LUMORA_HOME", dir.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      execl(lmr32.c_str(), lmr32.c_str(), show.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Settled: the resident size unchanged over half a second, within 20 s.
    Memory last, now;
    const auto limit = Clock::now() + std::chrono::seconds(20);
    int steady = 0;
    while (Clock::now() < limit && steady < 5) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      now = Read(pid);
      if (now.rssKb < 0) break;  // it ended
      steady = now.rssKb == last.rssKb ? steady + 1 : 0;
      last = now;
    }
    if (now.rssKb < 0 || steady < 5) {
      std::fprintf(stderr, "lmr32_memory: lmr32 %s\n", now.rssKb < 0 ? "ended early" : "did not settle in 20 s");
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return 1;
    }
    rss.push_back(now.rssKb / 1024.0);
    pss.push_back(now.pssKb / 1024.0);
    priv.push_back(now.privateKb / 1024.0);
    anon.push_back(now.anonymousKb / 1024.0);
    objects = now.objects;
    if (r + 1 == runs && top > 0) PrintTop(pid, top);
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  fs::remove_all(dir);
  auto print = [](const char* name, const std::vector<double>& v, bool goal) {
    const double m = Median(v);
    std::printf("  %-9s %6.1f MiB  (%.1f .. %.1f)", name, m, *std::min_element(v.begin(), v.end()),
                *std::max_element(v.begin(), v.end()));
    if (goal) std::printf("  goal < %.0f MiB: %s", GoalMiB, m < GoalMiB ? "met" : "MISSED");
    std::printf("\n");
  };
  std::printf("lmr32, 2000 cues, Edit mode, offscreen, %d runs; median (min .. max), %d shared objects mapped:\n", runs,
              objects);
  print("RSS", rss, true);
  print("PSS", pss, true);
  print("private", priv, false);  // mapped by no other process, library pages included
  print("anonymous", anon, false);  // the program's own: heap, stacks, caches
  std::printf("load average after: %s\n", LoadAverages().c_str());
  return 0;
}
