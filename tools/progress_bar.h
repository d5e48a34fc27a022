// The progress bar of the long-running subcommands: on stderr, only on a
// terminal, redrawn at most a hundred times.
#pragma once

#include <cstdint>
#include <cstdio>

namespace lumora::tool {

class ProgressBar {
 public:
  ProgressBar(bool on, std::int64_t from, std::int64_t to) : on_(on), from_(from), to_(to) {}
  void At(std::int64_t now) {
    if (!on_ || to_ <= from_) return;
    const int pct = static_cast<int>(100 * (now - from_) / (to_ - from_));
    if (pct == shown_) return;
    shown_ = pct;
    const int bar = pct * 40 / 100;
    std::fprintf(stderr, "\r[%-40.*s] %3d%%", bar, "########################################", pct);
  }
  void Done() {
    if (on_ && shown_ >= 0) std::fputc('\n', stderr);
    shown_ = -1;
  }

 private:
  bool on_;
  std::int64_t from_, to_;
  int shown_ = -1;
};

}  // namespace lumora::tool
