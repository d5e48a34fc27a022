// How far liblmrtime's counter strays from the time that has passed.
//
//   lmrtime_drift [--seconds N]     (default 10; 600 for the ten-minute figure)
//
// Runs the 10 ms tick with the clock on and a card port set on an empty
// bus and samples the counter every 100 ms against CLOCK_MONOTONIC, half a
// tick after a tick is due, so that a sample never races the tick it
// expects. Deviation = counter - whole ticks passed: 0 when on time,
// negative when the ticks lag (by more than half a tick), positive when
// they run ahead. Prints it every 10 s, the range seen, and the end value.
// Last, the counter's rate over one second before and after a second
// MAKE10MSTIMER (which replaces the first tick, so the rate stays 100).
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lmrtime/lmrtime.h"
#include "platform/portio.h"

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Counter rise per second over one second.
double Rate() {
  const std::int32_t c0 = READTIMECODE();
  const double t0 = Now();
  timespec pause{1, 0};
  nanosleep(&pause, nullptr);
  return static_cast<double>(READTIMECODE() - c0) / (Now() - t0);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: lmrtime_drift [--seconds N]\n");
      return 2;
    }
  }
  if (seconds <= 0) seconds = 10;

  // Whatever lumora.ini says, poll nothing real: the bus is shared with
  // liblmrtime, so choosing it here chooses it for the tick.
  lumora::SelectPortIo(lumora::PortIoSettings{});

  INITLMRTIME(1);
  SETVEXIOADR(0x300);
  SETCLKON(1);
  if (MAKE10MSTIMER() == 0) {
    std::fprintf(stderr, "lmrtime_drift: no timer\n");
    return 1;
  }
  // Start on a tick edge, so that the counter and the clock start together.
  const std::int32_t c = READTIMECODE();
  while (READTIMECODE() == c) {
  }
  const std::int32_t c0 = READTIMECODE();
  const double t0 = Now();

  long lowest = 0;
  long highest = 0;
  long samples = 0;
  double next = t0 + 0.105;
  int lastReport = 0;
  std::printf("lmrtime drift over %.0f s (deviation = counter - whole ticks passed)\n", seconds);
  for (;;) {
    timespec until{};
    until.tv_sec = static_cast<time_t>(next);
    until.tv_nsec = static_cast<long>((next - static_cast<double>(until.tv_sec)) * 1e9);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
    const double elapsed = Now() - t0;
    const long deviation = static_cast<long>(READTIMECODE() - c0) - static_cast<long>(std::floor(elapsed * 100.0));
    lowest = std::min(lowest, deviation);
    highest = std::max(highest, deviation);
    ++samples;
    if (static_cast<int>(elapsed / 10) > lastReport) {
      lastReport = static_cast<int>(elapsed / 10);
      std::printf("  %6.0f s: deviation %+ld ticks\n", elapsed, deviation);
      std::fflush(stdout);
    }
    if (elapsed >= seconds) break;
    next += 0.1;
  }
  const double elapsed = Now() - t0;
  const std::int32_t counted = READTIMECODE() - c0;
  std::printf("elapsed %.4f s, counted %d ticks, whole ticks passed %.0f\n", elapsed, counted,
              std::floor(elapsed * 100.0));
  std::printf("final deviation %+ld ticks; range over %ld samples: %+ld .. %+ld ticks\n",
              static_cast<long>(counted) - static_cast<long>(std::floor(elapsed * 100.0)), samples, lowest, highest);

  std::printf("counter rate: %.1f per second\n", Rate());
  if (MAKE10MSTIMER() == 0) {
    std::fprintf(stderr, "lmrtime_drift: no second timer\n");
    KILLLMRTIME();
    return 1;
  }
  std::printf("counter rate after a second MAKE10MSTIMER: %.1f per second\n", Rate());
  KILLLMRTIME();
  return 0;
}
