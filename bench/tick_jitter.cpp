// When liblmrtime's 10 ms ticks happen, against the grid they should lie on.
//
//   tick_jitter [--seconds N] [--load N] [--load-procs N]
//
// Runs the tick with the clock on (the card port on an empty bus, so no
// device is polled) and watches the counter, stamping each step on
// CLOCK_MONOTONIC: the watcher sleeps until shortly before the next step
// is due and then spins on the counter, at a real-time priority just below
// the tick's where the system allows, so that under load it is the tick's
// lateness that is measured and not the watcher's. The grid is fitted through the
// first step: step k is due at first + k * 10 ms. Prints the lateness of
// the steps (median, p90, p99, p99.9, worst), steps missed or doubled (the
// counter moving by other than one between two looks), and the period's
// spread. --load N keeps N threads of this process busy, --load-procs N
// N separate busy processes: busy threads share this process's scheduling
// group, busy processes compete with it as other programs do.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "lmrtime/lmrtime.h"
#include "base/real_time.h"
#include "bench/busy_load.h"
#include "platform/portio.h"

namespace {

std::int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Busy threads of this process and busy child processes, for the whole run.
struct Load {
  Load(int threads, int procs) : busyThreads(threads), busyProcesses(procs) {}
  lumora::bench::BusyThreads busyThreads;
  lumora::bench::BusyProcesses busyProcesses;
};

double Ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

std::int64_t Quantile(const std::vector<std::int64_t>& sorted, double q) {
  if (sorted.empty()) return 0;
  const auto i = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(i, sorted.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 20;
  int threads = 0;
  int procs = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--load") == 0 && i + 1 < argc) {
      threads = std::max(0, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--load-procs") == 0 && i + 1 < argc) {
      procs = std::max(0, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: tick_jitter [--seconds N] [--load N] [--load-procs N]\n");
      return 2;
    }
  }
  if (seconds <= 0) seconds = 20;

  // Poll nothing real: the bus is shared with liblmrtime.
  lumora::SelectPortIo(lumora::PortIoSettings{});
  INITLMRTIME(1);
  SETVEXIOADR(0x300);
  SETCLKON(1);
  if (MAKE10MSTIMER() == 0) {
    std::fprintf(stderr, "tick_jitter: no timer\n");
    return 1;
  }

  Load load(threads, procs);
  const bool realTime = lumora::TryRealTimePriority(9);
  std::vector<std::int64_t> stamps;
  std::vector<std::int32_t> counts;
  stamps.reserve(static_cast<std::size_t>(seconds * 110) + 16);
  counts.reserve(stamps.capacity());
  std::int32_t last = READTIMECODE();
  while (READTIMECODE() == last) {
  }
  last = READTIMECODE();
  stamps.push_back(NowNs());
  counts.push_back(last);
  const std::int64_t end = stamps.front() + static_cast<std::int64_t>(seconds * 1e9);
  for (;;) {
    // Asleep until 0.5 ms before the next step is due on the grid through
    // the first one, then spin (for at most 50 ms) until it comes.
    const std::int64_t due = stamps.front() + static_cast<std::int64_t>(last - counts.front() + 1) * 10'000'000;
    const std::int64_t wake = due - 500'000;
    if (wake > NowNs()) {
      timespec until{static_cast<time_t>(wake / 1'000'000'000), static_cast<long>(wake % 1'000'000'000)};
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
    }
    std::int32_t c = READTIMECODE();
    while (c == last && NowNs() < due + 50'000'000) c = READTIMECODE();
    if (c == last) continue;
    const std::int64_t t = NowNs();
    stamps.push_back(t);
    counts.push_back(c);
    last = c;
    if (t >= end) break;
  }
  KILLLMRTIME();

  // Lateness of each step against the grid through the first one; a step
  // that came early (the grid's first point was late) shows as negative.
  std::vector<std::int64_t> late;
  std::vector<std::int64_t> periods;
  long skipped = 0;
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    const std::int64_t k = counts[i] - counts[0];
    late.push_back(stamps[i] - (stamps[0] + k * 10'000'000));
    if (i > 0) {
      if (counts[i] - counts[i - 1] != 1) ++skipped;
      periods.push_back(stamps[i] - stamps[i - 1]);
    }
  }
  // The earliest step is where the grid truly lies: lateness from there.
  const std::int64_t earliest = *std::min_element(late.begin(), late.end());
  for (auto& l : late) l -= earliest;
  std::sort(late.begin(), late.end());
  std::sort(periods.begin(), periods.end());

  std::printf("tick jitter over %.0f s, %zu steps, load: %d threads, %d processes; watcher %s\n", seconds,
              stamps.size(), threads, procs, realTime ? "real-time" : "at normal priority (no real-time allowed)");
  std::printf("  lateness ms: median %.3f  p90 %.3f  p99 %.3f  p99.9 %.3f  worst %.3f\n", Ms(Quantile(late, 0.5)),
              Ms(Quantile(late, 0.9)), Ms(Quantile(late, 0.99)), Ms(Quantile(late, 0.999)), Ms(late.back()));
  std::printf("  period ms: min %.3f  p1 %.3f  median %.3f  p99 %.3f  max %.3f\n", Ms(periods.front()),
              Ms(Quantile(periods, 0.01)), Ms(Quantile(periods, 0.5)), Ms(Quantile(periods, 0.99)), Ms(periods.back()));
  std::printf("  steps other than one between looks: %ld\n", skipped);
  return 0;
}
