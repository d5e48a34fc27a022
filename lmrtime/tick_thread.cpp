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
  stop_.store(false, std::memory_order_release);
  try {
    thread_ = std::thread([this, &block, &bus] { Run(block, bus); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void TickThread::Stop() {
  if (!thread_.joinable()) return;
  stop_.store(true, std::memory_order_release);
  thread_.join();
}

void TickThread::Run(TimerBlock& block, PortBus& bus) {
  // Without the privilege the tick runs at normal priority: the deadlines
  // stay absolute, so a late wake-up costs that tick and nothing after it.
  (void)TryRealTimePriority(10);

  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  for (;;) {
    AddNanoseconds(deadline, TickNanoseconds);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
      // Interrupted by a signal: sleep on to the same deadline.
      if (stop_.load(std::memory_order_acquire)) return;
    }
    if (stop_.load(std::memory_order_acquire)) return;
    Tick(block, bus, std::int64_t{deadline.tv_sec} * 1'000'000'000 + deadline.tv_nsec);
  }
}

}  // namespace lumora::lmrtime
