#include "devices/ctlsim_runner.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "base/json_text.h"
#include "base/real_time.h"

namespace lumora {

std::int64_t MonotonicMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

namespace {

std::string LogLine(const LoggedCommand& c) {
  if (c.Dropped > 0) return "{\"us\":" + std::to_string(c.Us) + ",\"dropped\":" + std::to_string(c.Dropped) + "}\n";
  return "{\"us\":" + std::to_string(c.Us) + ",\"read_us\":" + std::to_string(c.ReadUs) +
         ",\"cmd\":" + JsonString(c.Text) + "}\n";
}

}  // namespace

ControllerSimRunner::ControllerSimRunner(CtlsimConfig config, int device_fd, std::FILE* log)
    : fd_(device_fd), log_(log), sim_(config, MonotonicMicros()) {}

// The wake-up descriptor lives as long as the runner, so that a card still
// delivering bytes after Stop never races with its closing.
ControllerSimRunner::~ControllerSimRunner() {
  Stop();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool ControllerSimRunner::Start() {
  if (thread_.joinable()) return true;
  if (wakeFd_ < 0) wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) return false;
  {
    std::lock_guard lk(mutex_);
    stop_ = false;
  }
  {
    std::lock_guard lk(linesMutex_);
    linesStop_ = false;
  }
  linesThread_ = std::thread([this] { WriteLines(); });
  thread_ = std::thread([this] { Run(); });
  return true;
}

void ControllerSimRunner::Stop() {
  if (thread_.joinable()) {
    {
      std::lock_guard lk(mutex_);
      stop_ = true;
    }
    Wake();
    thread_.join();
  }
  // Everything logged so far is in the files when Stop returns.
  if (linesThread_.joinable()) {
    {
      std::lock_guard lk(linesMutex_);
      linesStop_ = true;
    }
    linesReady_.notify_all();
    linesThread_.join();
  }
}

void ControllerSimRunner::Emit(std::FILE* to, std::string text) {
  {
    std::lock_guard lk(linesMutex_);
    lines_.push_back({to, std::move(text)});
  }
  linesReady_.notify_one();
}

void ControllerSimRunner::WriteLines() {
  std::unique_lock lk(linesMutex_);
  for (;;) {
    linesReady_.wait(lk, [&] { return linesStop_ || !lines_.empty(); });
    if (lines_.empty()) return;  // stopped, and all written
    std::deque<PendingLine> batch;
    batch.swap(lines_);
    lk.unlock();
    for (const PendingLine& l : batch) {
      std::fputs(l.Text.c_str(), l.To);
      std::fflush(l.To);
    }
    lk.lock();
  }
}

void ControllerSimRunner::Wake() {
  if (wakeFd_ < 0) return;
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t w = ::write(wakeFd_, &one, sizeof one);
}

void ControllerSimRunner::Deliver(const std::uint8_t* bytes, std::size_t count, std::int64_t written_us) {
  if (count == 0) return;
  std::int64_t now = MonotonicMicros();
  {
    std::lock_guard lk(mutex_);
    sim_.Feed(bytes, count, now, std::min(written_us, now));
  }
  Wake();
}

std::size_t ControllerSimRunner::Collect(std::uint8_t* buffer, std::size_t capacity) {
  std::lock_guard lk(mutex_);
  std::size_t n = std::min(capacity, replies_.size());
  std::memcpy(buffer, replies_.data(), n);
  replies_.erase(0, n);
  return n;
}

std::string ControllerSimRunner::StateJson() {
  std::lock_guard lk(mutex_);
  return sim_.StateJson();
}

CtlsimState ControllerSimRunner::State() {
  std::lock_guard lk(mutex_);
  return sim_.state();
}

void ControllerSimRunner::Run() {
  // A controller has a processor of its own: the stand-in timestamps what
  // arrives at real-time priority where the system allows it, so that a
  // busy machine delays the program under test and not the measurement.
  TryRealTimePriority(5);
  std::string pendingOut;  // replies the device did not take yet
  for (;;) {
    std::int64_t now = MonotonicMicros();
    std::vector<LoggedCommand> logged;
    std::vector<std::string> stored;
    std::int64_t due;
    {
      std::lock_guard lk(mutex_);
      if (stop_) break;
      sim_.Advance(now);
      std::string out = sim_.TakeOutput();
      if (fd_ >= 0) {
        pendingOut += out;
      } else {
        replies_ += out;
        // Nobody collecting must not grow the queue without bound.
        if (replies_.size() > 65536) replies_.erase(0, replies_.size() - 65536);
      }
      logged = sim_.TakeLog();
      stored = sim_.TakeStored();
      due = sim_.NextDue();
    }
    if (log_ != nullptr) {
      for (const LoggedCommand& c : logged) Emit(log_, LogLine(c));
    }
    if (report_ != nullptr) {
      for (const std::string& line : stored) Emit(report_, line + "\n");
    }
    if (fd_ >= 0 && !pendingOut.empty()) {
      ssize_t w = ::write(fd_, pendingOut.data(), pendingOut.size());
      if (w > 0) pendingOut.erase(0, static_cast<std::size_t>(w));
      // While nobody has the other end open the replies go nowhere.
      if (w < 0 && errno != EAGAIN && errno != EINTR) pendingOut.clear();
      if (pendingOut.size() > 65536) pendingOut.clear();
    }
    // Sleep until the next due time, new bytes, or a wake-up; at most
    // 100 ms, so that stop requests are seen soon in any case.
    std::int64_t waitUs = 100'000;
    if (due != LLONG_MAX) waitUs = std::clamp<std::int64_t>(due - MonotonicMicros(), 0, waitUs);
    if (!pendingOut.empty()) waitUs = std::min<std::int64_t>(waitUs, 2000);
    // Receiving like a UART, a run of bytes under way is read on at its
    // rate: the device is looked at again when the next byte is due.
    const bool inRun = uartReads_ && uartRunUs_ >= 0;
    if (inRun) waitUs = std::clamp<std::int64_t>(UartArrivalUs(uartTaken_) - MonotonicMicros(), 0, waitUs);
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd_, POLLIN, 0}};
    timespec ts{static_cast<time_t>(waitUs / 1'000'000), static_cast<long>(waitUs % 1'000'000) * 1000};
    int ready = ppoll(fds, fd_ >= 0 && !inRun ? 2 : 1, &ts, nullptr);
    if (ready < 0) continue;
    if (fds[0].revents & POLLIN) {
      std::uint64_t v;
      [[maybe_unused]] ssize_t r = ::read(wakeFd_, &v, sizeof v);
    }
    if (inRun) {
      ReadAsUart();
      continue;
    }
    if (fd_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      if (uartReads_ && (fds[1].revents & POLLIN)) {
        // The first byte of a run: it began arriving now.
        uartRunUs_ = MonotonicMicros();
        uartTaken_ = 0;
        continue;
      }
      std::uint8_t buf[CtlsimReadChunk];
      ssize_t r = ::read(fd_, buf, sizeof buf);
      if (r > 0) {
        std::int64_t at = MonotonicMicros();
        std::lock_guard lk(mutex_);
        sim_.Feed(buf, static_cast<std::size_t>(r), at);
      } else if (r < 0 && errno != EAGAIN && errno != EINTR) {
        // The other end is closed (a pty without its slave): wait a moment.
        timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
      }
    }
  }
}

// Byte k of the run arrives k byte times after the run began (a byte
// counts from its start, as everywhere in the stand-in): exact integer
// arithmetic, so a long run keeps the line rate.
std::int64_t ControllerSimRunner::UartArrivalUs(std::uint64_t k) const {
  return uartRunUs_ + static_cast<std::int64_t>(k * 1'000'000ULL / 960);
}

void ControllerSimRunner::ReadAsUart() {
  const std::int64_t now = MonotonicMicros();
  std::uint8_t buf[512];
  while (UartArrivalUs(uartTaken_) <= now) {
    std::size_t due = 0;
    while (due < sizeof buf && UartArrivalUs(uartTaken_ + due) <= now) ++due;
    const ssize_t r = ::read(fd_, buf, due);
    if (r <= 0) {
      // Nothing more waits: the run is over, the next byte starts one.
      uartRunUs_ = -1;
      return;
    }
    std::lock_guard lk(mutex_);
    for (ssize_t i = 0; i < r; ++i) sim_.Feed(&buf[i], 1, UartArrivalUs(uartTaken_++));
    if (static_cast<std::size_t>(r) < due) {
      uartRunUs_ = -1;
      return;
    }
  }
}

}  // namespace lumora
