// How often lmr32 wakes up and how much of a core it takes, as the kernel
// counts them: in Play, pacing a show out to the stand-in controller over
// a pty, and idle in Edit mode with the same line open. A wake-up is a
// context switch of any of its threads (voluntary and not, summed over
// /proc/PID/task/*/status); the CPU is utime + stime of /proc/PID/stat.
// Each figure is printed against its goal, per run and as the median and
// spread of the runs, with the load average before and after.
//
//   lmr32_wakeups [--runs N] [--seconds S] [--only play|edit]
//                 [--pacing auto|device|program] [--no-uart] [--lmr32 PATH]
//
// The stand-in reads the line at 960 bytes a second (lumora-ctlsim
// --uart), so that a program which hands its bytes over in bursts is
// paced as a UART would pace them. A pty is no UART: by its kind the
// program keeps its own slot schedule there. --pacing device tells it to
// write as it would to a UART ([Ports] Pacing=device in the run's
// lumora.ini), which is how the figure of Play on a real serial line is
// taken on a machine without a looped serial port; --pacing program
// keeps the slots for comparison. --lmr32 measures another build's
// program (the one before a change) against this build's stand-in.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/timed_run.h"
#include "devices/ctlsim_process.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

struct Options {
  int runs = 3;
  int seconds = 20;
  std::string only;
  std::string pacing = "device";
  bool uart = true;
  std::string lmr32;
};

// Play: at most 1 % of a core and 150 wake-ups a second on a real serial
// line; Edit mode idle: at most 20 wake-ups a second.
constexpr double PlayCpuGoal = 1.0;
constexpr double PlayWakeGoal = 150.0;
constexpr double EditWakeGoal = 20.0;

struct Sample {
  std::uint64_t switches = 0;
  std::uint64_t cpuTicks = 0;
  std::chrono::steady_clock::time_point at;
};

std::uint64_t FieldAfter(const std::string& text, const std::string& key) {
  const auto at = text.find(key);
  return at == std::string::npos ? 0 : std::strtoull(text.c_str() + at + key.size(), nullptr, 10);
}

Sample Take(pid_t pid) {
  Sample s;
  s.at = std::chrono::steady_clock::now();
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "status");
    std::stringstream text;
    text << in.rdbuf();
    s.switches += FieldAfter(text.str(), "\nvoluntary_ctxt_switches:");
    s.switches += FieldAfter(text.str(), "\nnonvoluntary_ctxt_switches:");
  }
  // utime and stime are fields 14 and 15, counted after the name in
  // parentheses (which may hold blanks).
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  if (close != std::string::npos) {
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    std::uint64_t utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
      if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    s.cpuTicks = utime + stime;
  }
  return s;
}

// A show of ten minutes with a cue every two seconds, so that the paced
// filler keeps the line busy the whole time.
bool WriteShow(const fs::path& dir, std::string& show) {
  const fs::path text = dir / "show.txt";
  {
    std::ofstream out(text);
    for (int i = 0; i < 300; ++i) {
      const int cs = i * 200;
      char line[128];
      std::snprintf(line, sizeof line, "\t%2d:%02d.%02d\t\tALTN\t%c\t 1.0\t\t02.00\tcue %-16d\t%04d\t\n", cs / 6000,
                    cs / 100 % 60, cs % 100, "ABCD"[i % 4], i, i);
      out << line;
    }
  }
  show = (dir / "show.LMR").string();
  const std::string command = "'" + BesideThisBench("lmrtool") + "' undump '" + text.string() + "' '" + show + "'";
  return std::system(command.c_str()) == 0;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extra_env, const fs::path& err) {
  return SpawnProgram(args, "/dev/null", err.string(), extra_env);
}

void End(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

struct Figures {
  double wakeups = 0;  // per second
  double cpu = 0;      // percent of one core
  std::size_t commands = 0;
  bool ok = false;
};

std::size_t LinesIn(const fs::path& file) {
  std::ifstream in(file);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);) n += line.find("\"cmd\"") != std::string::npos;
  return n;
}

Figures Run(const Options& o, bool play, const std::string& show, const fs::path& dir) {
  Figures f;
  const fs::path home = dir / (play ? "home-play" : "home-edit");
  fs::remove_all(home);
  fs::create_directories(home);
  {
    std::ofstream ini(home / "lumora.ini");
    ini << "[Ports]\nPacing=" << o.pacing << "\n";
  }
  const fs::path log = dir / "ctl.log";
  fs::remove(log);
  CtlsimProcess ctlsim;
  std::vector<std::string> extra = {"--log", log.string()};
  if (o.uart) extra.push_back("--uart");
  if (!ctlsim.Start(CtlsimBesideThisProgram(), extra, 5000)) {
    std::fprintf(stderr, "the stand-in did not start: %s\n", ctlsim.error().c_str());
    return f;
  }
  std::vector<std::string> args = {o.lmr32.empty() ? BesideThisBench("lmr32") : o.lmr32};
  if (play) {
    args.insert(args.end(), {"--clock", "int", "--play"});
  }
  args.push_back(show);
  const pid_t pid = Spawn(args, {"QT_QPA_PLATFORM=offscreen", "LUMORA_HOME=" + home.string(),
                                 "LUMORA_COM1=" + ctlsim.ptyPath()},
                         dir / "lmr32.err");
  if (pid < 0) {
    std::fprintf(stderr, "lmr32 did not start\n");
    return f;
  }
  // Start-up, and in Play the first cues queued, before counting.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  const Sample a = Take(pid);
  std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
  const Sample b = Take(pid);
  const bool alive = waitpid(pid, nullptr, WNOHANG) == 0;
  End(pid);
  ctlsim.Stop();
  const double s = std::chrono::duration<double>(b.at - a.at).count();
  f.wakeups = static_cast<double>(b.switches - a.switches) / s;
  f.cpu = 100.0 * static_cast<double>(b.cpuTicks - a.cpuTicks) / static_cast<double>(sysconf(_SC_CLK_TCK)) / s;
  f.commands = LinesIn(log);
  f.ok = alive && b.switches > 0;
  if (!alive) std::fprintf(stderr, "lmr32 ended during the count; its messages are in %s\n", (dir / "lmr32.err").c_str());
  return f;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Summary(const char* what, const std::vector<double>& v, double goal, const char* unit) {
  if (v.empty()) return;
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  std::printf("%-28s median %7.2f %s (spread %.2f..%.2f over %zu runs)  goal <= %.0f: %s\n", what, Median(v), unit, *lo,
              *hi, v.size(), goal, Median(v) <= goal ? "met" : "NOT met");
}

int Main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--runs" && has_value) {
      o.runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--seconds" && has_value) {
      o.seconds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--only" && has_value) {
      o.only = argv[++i];
    } else if (a == "--pacing" && has_value) {
      o.pacing = argv[++i];
    } else if (a == "--lmr32" && has_value) {
      o.lmr32 = argv[++i];
    } else if (a == "--no-uart") {
      o.uart = false;
    } else {
      std::fprintf(stderr,
                   "usage: lmr32_wakeups [--runs N] [--seconds S] [--only play|edit] "
                   "[--pacing auto|device|program] [--no-uart] [--lmr32 PATH]\n");
      return 2;
    }
  }
  const fs::path dir = fs::temp_directory_path() / ("lmr32_wakeups_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string show;
  if (!WriteShow(dir, show)) {
    std::fprintf(stderr, "the show could not be written (lmrtool undump)\n");
    return 1;
  }
  std::printf("%s against lumora-ctlsim on a pty%s, [Ports] Pacing=%s, %d s counted per run\n",
              o.lmr32.empty() ? "lmr32" : o.lmr32.c_str(), o.uart ? " read at 960 bytes/s (--uart)" : "",
              o.pacing.c_str(), o.seconds);
  std::printf("load average before: %s\n", LoadAverages().c_str());
  std::vector<double> playWake, playCpu, editWake, editCpu;
  for (int r = 0; r < o.runs; ++r) {
    if (o.only != "edit") {
      const Figures f = Run(o, true, show, dir);
      if (f.ok) {
        std::printf("run %d Play: %7.1f wake-ups/s  %5.2f %% of a core  (%zu commands reached the stand-in)\n", r + 1,
                    f.wakeups, f.cpu, f.commands);
        playWake.push_back(f.wakeups);
        playCpu.push_back(f.cpu);
      }
    }
    if (o.only != "play") {
      const Figures f = Run(o, false, show, dir);
      if (f.ok) {
        std::printf("run %d Edit: %7.1f wake-ups/s  %5.2f %% of a core\n", r + 1, f.wakeups, f.cpu);
        editWake.push_back(f.wakeups);
        editCpu.push_back(f.cpu);
      }
    }
    std::fflush(stdout);
  }
  Summary("Play wake-ups", playWake, PlayWakeGoal, "/s");
  Summary("Play CPU", playCpu, PlayCpuGoal, "% ");
  Summary("Edit idle wake-ups", editWake, EditWakeGoal, "/s");
  if (!editCpu.empty()) std::printf("%-28s median %7.2f %%\n", "Edit idle CPU", Median(editCpu));
  std::printf("load average after: %s\n", LoadAverages().c_str());
  const bool all = (o.only == "edit" || playWake.size() == static_cast<std::size_t>(o.runs)) &&
                   (o.only == "play" || editWake.size() == static_cast<std::size_t>(o.runs));
  if (all) fs::remove_all(dir);
  return all ? 0 : 1;
}

}  // namespace
}  // namespace lumora

int main(int argc, char** argv) { return lumora::Main(argc, argv); }
