// The thread that runs the tick every 10 ms.
//
// Deadlines are absolute on CLOCK_MONOTONIC, counted from the start, so
// the ticks do not drift: a late wake-up shortens the next wait, and ticks
// missed while the thread was held up are run at once, back to back. The
// thread asks for real-time scheduling and carries on without it when the
// system refuses.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "lmrtime/timer_block.h"

namespace lumora::lmrtime {

inline constexpr std::int64_t TickNanoseconds = 10'000'000;

class TickThread {
 public:
  TickThread() = default;
  ~TickThread() { Stop(); }
  TickThread(const TickThread&) = delete;
  TickThread& operator=(const TickThread&) = delete;

  // False when the thread could not be started.
  bool Start(TimerBlock& block, PortBus& bus);
  // Returns within about one tick.
  void Stop();
  bool Running() const { return thread_.joinable(); }

 private:
  void Run(TimerBlock& block, PortBus& bus);

  std::thread thread_;
  std::atomic<bool> stop_{false};
};

}  // namespace lumora::lmrtime
