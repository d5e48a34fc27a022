// "Never early" for commands timed by a show clock whose start the test
// does not see: each command's arrival less its cue time is its offset
// from the clock's start. A command sent or read late only raises its own
// offset, so the offsets are judged against their median, which a few
// late ones do not move; one judged against the first command alone
// would call every later one early whenever the first came late.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumora::test {

// The indices of the commands that arrived more than slack_us before
// their time as the median offset puts it, with their offsets in why.
inline std::vector<std::size_t> EarlyArrivals(const std::vector<std::int64_t>& arrival_us,
                                              const std::vector<std::int64_t>& due_us, std::int64_t slack_us,
                                              std::string* why = nullptr) {
  std::vector<std::int64_t> offsets;
  for (std::size_t i = 0; i < arrival_us.size() && i < due_us.size(); ++i) offsets.push_back(arrival_us[i] - due_us[i]);
  std::vector<std::size_t> early;
  if (offsets.empty()) return early;
  std::vector<std::int64_t> sorted = offsets;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
  const std::int64_t median = sorted[sorted.size() / 2];
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    if (offsets[i] < median - slack_us) early.push_back(i);
  }
  if (why != nullptr) {
    *why = "offsets from the median (us):";
    for (std::int64_t o : offsets) *why += " " + std::to_string(o - median);
  }
  return early;
}

}  // namespace lumora::test
