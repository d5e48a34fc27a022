#include "lmrtime/tick_thread.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <system_error>

#include "base/real_time.h"

namespace lumora::lmrtime {
namespace {

void AddNanoseconds(timespec& t, std::int64_t ns) {
  t.tv_nsec += ns;
  while (t.tv_nsec >= 1'000'000'000) {
    t.tv_nsec -= 1'000'000'000;
    ++t.tv_sec;
  }
}

}  // namespace

bool TickThread::Start(TimerBlock& block, PortBus& bus) {
  Stop();
  block_ = &block;
  stop_.store(false, std::memory_order_release);
  wakeups_.store(0, std::memory_order_release);
  idle_.store(false, std::memory_order_release);
  try {
    thread_ = std::thread([this, &block, &bus] { Run(block, bus); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void TickThread::Stop() {
  if (!thread_.joinable()) return;
  stop_.store(true, std::memory_order_seq_cst);
  WakeTicks(*block_);
  thread_.join();
}

void TickThread::Run(TimerBlock& block, PortBus& bus) {
  // Without the privilege the tick runs at normal priority: the deadlines
  // stay absolute, so a late wake-up costs that tick and nothing after it.
  (void)TryRealTimePriority(10);

  // What sits on the bus does not change while a timer polls it.
  const bool empty_bus = bus.Empty();
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  for (;;) {
    if (!TickNeeded(block, empty_bus)) {
      // Nothing for a tick to do: sleep until a change may give it work.
      // The wake count is read before the last look, so that a change in
      // between is never slept through.
      const std::uint32_t seen = block.Wakes.load(std::memory_order_seq_cst);
      if (stop_.load(std::memory_order_seq_cst)) return;
      if (!TickNeeded(block, empty_bus)) {
        idle_.store(true, std::memory_order_release);
        block.Wakes.wait(seen, std::memory_order_seq_cst);
        idle_.store(false, std::memory_order_release);
        wakeups_.fetch_add(1, std::memory_order_acq_rel);
        if (stop_.load(std::memory_order_seq_cst)) return;
        // The ticks start again one period from now.
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        continue;
      }
    }
    AddNanoseconds(deadline, TickNanoseconds);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
      // Interrupted by a signal: sleep on to the same deadline.
      if (stop_.load(std::memory_order_acquire)) return;
    }
    wakeups_.fetch_add(1, std::memory_order_acq_rel);
    if (stop_.load(std::memory_order_acquire)) return;
    Tick(block, bus, std::int64_t{deadline.tv_sec} * 1'000'000'000 + deadline.tv_nsec);
  }
}

}  // namespace lumora::lmrtime
