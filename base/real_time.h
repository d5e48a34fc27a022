// Real-time scheduling for the threads that keep time: the clock's tick,
// the serial writer, and the stand-ins' device processors. Where the
// system does not allow it (no privilege, a limit of zero) the thread
// stays as it is.
#pragma once

#include <pthread.h>
#include <sched.h>

namespace lumora {

// Puts the calling thread under SCHED_FIFO at `above_min` above the lowest
// real-time priority; false when the system refused.
inline bool TryRealTimePriority(int above_min) {
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO) + above_min;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

// Real-time priority for the calling thread while it is in scope, for a
// short measurement that must not be taken off its core; the thread's own
// policy comes back at the end.
class ScopedRealTime {
 public:
  explicit ScopedRealTime(int above_min) {
    saved_ = pthread_getschedparam(pthread_self(), &policy_, &param_) == 0;
    raised_ = saved_ && TryRealTimePriority(above_min);
  }
  ~ScopedRealTime() {
    if (raised_) pthread_setschedparam(pthread_self(), policy_, &param_);
  }
  ScopedRealTime(const ScopedRealTime&) = delete;
  ScopedRealTime& operator=(const ScopedRealTime&) = delete;

 private:
  int policy_ = SCHED_OTHER;
  sched_param param_{};
  bool saved_ = false;
  bool raised_ = false;
};

}  // namespace lumora
