/*
 * Plays an I/O-port card that sits between a program and a controller. The program calls In and
 * Out; a thread ticking every millisecond takes the written bytes through Feed, which handles
 * attention, driver download and, once the driver runs, passing bytes on. ServiceController then
 * exchanges bytes with an in-process link or a terminal device and queues the replies for In. The
 * two sides meet in the queues input_ and toProgram_ and in atomics, while the controller buffers,
 * download state and zero count are worked on by the card's thread without a lock. Start opens the
 * device before the thread exists, and Stop joins the thread before closing it.
 */
#include "devices/simulated_vexio_card.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/real_time.h"

namespace lumora {
namespace {

// Once this many bytes wait for the controller, Run leaves further ones in input_, so the program
// eventually sees the full bit in the status port. For replies it is a threshold for reading more,
// not a hard cap: 511 waiting bytes still allow another read of 256.
constexpr std::size_t ControllerBufferLimit = 512;
constexpr unsigned AttentionZeroRun = 255;
constexpr std::int64_t PtyRetryMs = 500;

std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct InternalRegistry {
  std::mutex mutex;
  std::shared_ptr<CardControllerLink> link;
};

// Kept for the whole process: a card's thread may still ask for the link
// while exit handlers run.
InternalRegistry& Registry() {
  static InternalRegistry* registry = new InternalRegistry;
  return *registry;
}

}  // namespace

// A null link detaches the controller. The old reference is released with the lock held, so a
// link's destructor must not call back into these two functions.
void SetInternalCardController(std::shared_ptr<CardControllerLink> link) {
  InternalRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  r.link = std::move(link);
}

std::shared_ptr<CardControllerLink> InternalCardController() {
  InternalRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  return r.link;
}

// The card is returned even when Start reports an error, since it runs without its controller and
// keeps trying to reach it.
void UseSimulatedVexioCard() {
  SetSimulatedCardFactory([](const SimulatedCardSettings& settings, PortIoStatus& status) -> std::unique_ptr<PortBus> {
    auto card = std::make_unique<SimulatedVexioCard>(settings);
    status = card->Start();
    return card;
  });
}

SimulatedVexioCard::SimulatedVexioCard(SimulatedCardSettings settings) : settings_(std::move(settings)) {
  toController_.reserve(ControllerBufferLimit);
  fromController_.reserve(ControllerBufferLimit);
}

SimulatedVexioCard::~SimulatedVexioCard() { Stop(); }

// A device that cannot be opened is reported in the status, but the thread starts all the same and
// ServicePty retries after PtyRetryMs. The retry time is set before the thread starts, so the two
// never touch it at once. Calling this while the thread is running changes nothing.
PortIoStatus SimulatedVexioCard::Start() {
  PortIoStatus status;
  status.backend = PortIoBackend::Simulated;
  if (thread_.joinable()) return status;
  const std::string& c = settings_.controller;
  if (!c.empty() && c != "internal") {
    std::string reason;
    if (!OpenPty(&reason)) {
      status.error = PortIoError::ControllerUnavailable;
      status.detail = c + ": " + reason;
      ptyRetryAtMs_ = NowMs() + PtyRetryMs;
    }
  }
  thread_ = std::thread([this] { Run(); });
  return status;
}

// The thread uses ptyFd_ without a lock, so it must have ended before the descriptor is closed.
void SimulatedVexioCard::Stop() {
  stop_.store(true, std::memory_order_release);
  if (thread_.joinable()) thread_.join();
  ClosePty();
}

// The data port gives 0 when nothing waits, which looks the same as a real 0 byte; the empty bit
// 0x20 of the status port tells them apart. Bit 0x80 means the card is in attention, 0x40 that a
// write would be lost.
std::uint8_t SimulatedVexioCard::In(std::uint16_t port) {
  if (port == settings_.address) {
    std::uint8_t b = 0;
    return toProgram_.Pop(b) ? b : 0;
  }
  if (port == static_cast<std::uint16_t>(settings_.address + 1)) {
    std::uint8_t status = 0;
    if (ready_.load(std::memory_order_acquire)) status |= 0x80;
    if (input_.Full()) status |= 0x40;
    if (toProgram_.Empty()) status |= 0x20;
    return status;
  }
  return 0xFF;  // nothing else answers on this bus
}

void SimulatedVexioCard::Out(std::uint16_t port, std::uint8_t value) {
  if (port != settings_.address) return;
  // The moment goes first: a byte the card's thread takes is never paired
  // with the moment of an earlier write.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  lastWriteUs_.store(std::int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000, std::memory_order_release);
  input_.Push(value);  // a full card loses the byte
}

void SimulatedVexioCard::Run() {
  // The card has a processor of its own, which a busy machine does not
  // hold up: real-time priority where the system allows it, as the
  // stand-in controller's.
  TryRealTimePriority(5);
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  while (!stop_.load(std::memory_order_acquire)) {
    next.tv_nsec += 1000000;
    if (next.tv_nsec >= 1000000000) {
      next.tv_nsec -= 1000000000;
      ++next.tv_sec;
    }
    // Sleeping until an absolute time keeps the ticks from drifting by the time the work takes;
    // after a delay, overdue ticks follow at once until the schedule is caught up.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    std::uint8_t b = 0;
    while (toController_.size() < ControllerBufferLimit && input_.Pop(b)) Feed(b);
    // The bytes taken were written by now; the ones of one tick within
    // microseconds of each other.
    takenWrittenUs_ = lastWriteUs_.load(std::memory_order_acquire);
    ServiceController();
  }
}

// Leftovers of the earlier session are thrown away before ready_ is set, so a program that sees
// the ready bit does not then read old replies.
void SimulatedVexioCard::EnterAttention() {
  mode_.store(Mode::Attention, std::memory_order_release);
  toProgram_.Clear();
  toController_.clear();
  fromController_.clear();
  download_ = VexioDownload{};
  ready_.store(true, std::memory_order_release);
}

void SimulatedVexioCard::Feed(std::uint8_t byte) {
  // Inside a download zeros are ordinary data, so only 255 in a row call for attention; in the
  // other modes a single zero does. The count spans mode changes and ends at the first byte that
  // is not zero.
  zeroRun_ = byte == 0 ? zeroRun_ + 1 : 0;
  const Mode m = mode();
  if (zeroRun_ >= AttentionZeroRun || (byte == 0 && m != Mode::Download)) {
    EnterAttention();
    return;
  }
  switch (m) {
    case Mode::Idle: break;
    case Mode::Attention:
      if (byte == 'Z') {
        // The ready bit falls before the reply is queued, so it is no longer set when the reply
        // can be read. The card number goes low byte first: 0x1234 is sent as 34 12.
        ready_.store(false, std::memory_order_release);
        const std::uint8_t reply[8] = {'V',
                                       'E',
                                       'X',
                                       'I',
                                       'O',
                                       0,
                                       static_cast<std::uint8_t>(settings_.cardNumber & 0xFF),
                                       static_cast<std::uint8_t>(settings_.cardNumber >> 8)};
        for (std::uint8_t r : reply) toProgram_.Push(r);
        download_ = VexioDownload{};
        mode_.store(Mode::Download, std::memory_order_release);
      }
      break;
    case Mode::Download:
      switch (download_.Feed(byte)) {
        case VexioDownload::Step::More: break;
        case VexioDownload::Step::Taken:
          toProgram_.Push('Y');
          blocksTaken_.fetch_add(1, std::memory_order_acq_rel);
          break;
        case VexioDownload::Step::Refused:
          toProgram_.Push('N');
          blocksRefused_.fetch_add(1, std::memory_order_acq_rel);
          break;
        case VexioDownload::Step::End:
          // The driver runs if every block before the end was taken.
          mode_.store(download_.allTaken() ? Mode::Running : Mode::Idle, std::memory_order_release);
          download_ = VexioDownload{};
          break;
      }
      break;
    case Mode::Running: toController_.push_back(byte); break;
  }
}

void SimulatedVexioCard::DeliverFromController(const std::uint8_t* bytes, std::size_t count) {
  // Before its driver runs the card passes nothing on.
  if (mode() != Mode::Running) return;
  fromController_.insert(fromController_.end(), bytes, bytes + count);
}

void SimulatedVexioCard::ServiceController() {
  const std::string& c = settings_.controller;
  if (c.empty()) {
    toController_.clear();
  } else if (c == "internal") {
    ServiceInternal();
  } else {
    ServicePty();
  }
  // What does not fit in toProgram_ stays in front of fromController_ for the next tick, so the
  // order of the replies is kept.
  std::size_t handed = 0;
  while (handed < fromController_.size() && toProgram_.Push(fromController_[handed])) ++handed;
  fromController_.erase(fromController_.begin(), fromController_.begin() + static_cast<std::ptrdiff_t>(handed));
}

void SimulatedVexioCard::ServiceInternal() {
  // The local shared pointer keeps the link alive through both calls even if another thread
  // replaces it meanwhile.
  const std::shared_ptr<CardControllerLink> link = InternalCardController();
  if (!link) {
    toController_.clear();
    return;
  }
  if (!toController_.empty()) {
    link->FromCard(toController_.data(), toController_.size(), takenWrittenUs_);
    toController_.clear();
  }
  if (fromController_.size() < ControllerBufferLimit) {
    std::uint8_t buf[256];
    const std::size_t n = link->ToCard(buf, sizeof buf);
    // The count is capped at the buffer size, so a link that reports more cannot cause a read past
    // buf.
    DeliverFromController(buf, n < sizeof buf ? n : sizeof buf);
  }
}

bool SimulatedVexioCard::OpenPty(std::string* reason) {
  // Only a terminal device: a mistyped path must not have the card's bytes
  // written into an ordinary file.
  struct stat st {};
  if (::stat(settings_.controller.c_str(), &st) != 0) {
    *reason = std::strerror(errno);
    return false;
  }
  if (!S_ISCHR(st.st_mode)) {
    *reason = std::strerror(ENOTTY);
    return false;
  }
  // O_NONBLOCK keeps a stalled peer from holding up the tick, and O_NOCTTY keeps the device from
  // becoming the controlling terminal of the process.
  const int fd = ::open(settings_.controller.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  termios tio{};
  if (!isatty(fd) || tcgetattr(fd, &tio) != 0) {
    ::close(fd);
    *reason = std::strerror(ENOTTY);
    return false;
  }
  // Raw, so that the line passes CR and every other byte unchanged.
  cfmakeraw(&tio);
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  // CLOCAL ignores the modem control lines and CREAD enables receiving.
  tio.c_cflag |= CLOCAL | CREAD;
  tcsetattr(fd, TCSANOW, &tio);
  ptyFd_ = fd;
  return true;
}

void SimulatedVexioCard::ClosePty() {
  if (ptyFd_ >= 0) ::close(ptyFd_);
  ptyFd_ = -1;
}

void SimulatedVexioCard::ServicePty() {
  if (ptyFd_ < 0) {
    // While the device is closed, bytes for the controller are dropped rather than saved up, so a
    // returning controller gets no stale commands.
    toController_.clear();
    if (NowMs() < ptyRetryAtMs_) return;
    std::string reason;
    if (!OpenPty(&reason)) {
      ptyRetryAtMs_ = NowMs() + PtyRetryMs;
      return;
    }
  }
  bool lost = false;
  if (!toController_.empty()) {
    const ssize_t n = ::write(ptyFd_, toController_.data(), toController_.size());
    if (n > 0) {
      // A short write leaves the rest for the next tick. EAGAIN and EINTR keep all of it; other
      // errors count as a lost device.
      toController_.erase(toController_.begin(), toController_.begin() + n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      lost = true;
    }
  }
  if (!lost && fromController_.size() < ControllerBufferLimit) {
    std::uint8_t buf[256];
    const ssize_t n = ::read(ptyFd_, buf, sizeof buf);
    if (n > 0) {
      DeliverFromController(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      lost = true;  // the controller went away; try again later
    }
  }
  // Closing waits until both transfers are done with the descriptor; the next attempt to open
  // comes no sooner than PtyRetryMs later.
  if (lost) {
    ClosePty();
    ptyRetryAtMs_ = NowMs() + PtyRetryMs;
  }
}

}  // namespace lumora
