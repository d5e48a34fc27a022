// CLOCK_MONOTONIC in microseconds: the one time base of the program's
// sound and time-code moments (capture stamps, what a device has played,
// the counter's phase), so that moments from different parts compare.
#pragma once

#include <time.h>

#include <cstdint>

namespace lumora {

inline std::int64_t MonotonicUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1'000'000 + ts.tv_nsec / 1000;
}

}  // namespace lumora
