// Real-time scheduling for the threads that keep time: the clock's tick,
// the serial writer, and the stand-ins' device processors. Where the
// system does not allow it (no privilege, a limit of zero) the thread
// stays as it is.
#pragma once

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdint>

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

// The kernel's request for how long a processor may take to wake from
// idle, held while the object lives. An idle processor in a deep sleep
// state (or a virtual one halted by its host) takes from a tenth of a
// millisecond to milliseconds to run what woke it; a request of 0 keeps
// every processor in its lightest idle state instead. It costs power and,
// on a virtual machine, the host's processor time, so it is only taken
// where the wake-up is the thing measured. Where the system does not allow
// it (the device is root's) nothing is requested and Held() says so.
class CpuWakeLatencyRequest {
 public:
  static constexpr const char* Device = "/dev/cpu_dma_latency";

  // Asks that no processor take longer than max_us to wake; device is
  // the kernel's request device (another path only for a test).
  explicit CpuWakeLatencyRequest(std::int32_t max_us, const char* device = Device) {
    fd_ = ::open(device, O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    // The kernel takes the limit as one native 32-bit value.
    if (::write(fd_, &max_us, sizeof max_us) != static_cast<ssize_t>(sizeof max_us)) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~CpuWakeLatencyRequest() {
    if (fd_ >= 0) ::close(fd_);
  }
  CpuWakeLatencyRequest(const CpuWakeLatencyRequest&) = delete;
  CpuWakeLatencyRequest& operator=(const CpuWakeLatencyRequest&) = delete;

  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace lumora
