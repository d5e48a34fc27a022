// The thread that runs the tick every 10 ms.
//
// Deadlines are absolute on CLOCK_MONOTONIC, counted from the start, so
// the ticks do not drift: a late wake-up shortens the next wait, and ticks
// missed while the thread was held up are run at once, back to back. The
// thread asks for real-time scheduling and carries on without it when the
// system refuses.
//
// While no tick would do anything (TickNeeded: no card port; or on an
// empty bus the clock off and nothing queued) the thread sleeps instead of
// ticking, until SetCardPort, SetClockOn or QueueBytes give it work; the
// ticks then start again from that moment.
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
  // Returns within about one tick, also from sleeping idle.
  void Stop();
  bool Running() const { return thread_.joinable(); }

  // How often the thread has woken up since it started (at a tick's
  // deadline, or from sleeping idle), and whether it sleeps idle now: the
  // measure of what an idle program costs.
  std::uint64_t Wakeups() const { return wakeups_.load(std::memory_order_acquire); }
  bool Idle() const { return idle_.load(std::memory_order_acquire); }

 private:
  void Run(TimerBlock& block, PortBus& bus);

  std::thread thread_;
  TimerBlock* block_ = nullptr;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> wakeups_{0};
  std::atomic<bool> idle_{false};
};

}  // namespace lumora::lmrtime
