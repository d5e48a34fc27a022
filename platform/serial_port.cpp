#include "platform/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/real_time.h"

namespace lumora {

namespace {

// An idle writer waits for new bytes and for the device's hang-up at
// once; it looks again at least this often all the same.
constexpr int IdleLookMs = 2000;
// At most this many bytes in one write on the slot schedule (more than one
// only when the writer woke late).
constexpr std::size_t SlotChunk = 64;

std::int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Start of byte slot k after base: exact integer arithmetic, so a long run
// does not drift from the line rate.
std::int64_t SlotOffsetNs(std::uint64_t k) {
  return static_cast<std::int64_t>(k * 1'000'000'000ULL / SerialBytesPerSecond);
}

// Slots after base that have begun by now.
std::uint64_t SlotsBegun(std::int64_t base, std::int64_t now) {
  if (now < base) return 0;
  return static_cast<std::uint64_t>(now - base) * SerialBytesPerSecond / 1'000'000'000ULL + 1;
}

void SleepUntil(std::int64_t ns) {
  const timespec at{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

bool SetRaw9600(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

SerialDeviceKind ClassifySerialDevice(unsigned major, const std::string& sysfs_path, int uart_type) {
  if ((major >= 136 && major <= 143) || major == 3) return SerialDeviceKind::Pty;
  if (sysfs_path.find("/usb") != std::string::npos) return SerialDeviceKind::UsbAdapter;
  // PORT_UNKNOWN (0) is a port the driver found no chip for.
  if (uart_type > 0) return SerialDeviceKind::Uart;
  return SerialDeviceKind::Unknown;
}

SerialDeviceKind ProbeSerialDevice(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return SerialDeviceKind::Unknown;
  const unsigned maj = major(st.st_rdev);
  char entry[64];
  std::snprintf(entry, sizeof entry, "/sys/dev/char/%u:%u", maj, minor(st.st_rdev));
  char resolved[PATH_MAX];
  const std::string sysfs = realpath(entry, resolved) != nullptr ? resolved : "";
  serial_struct ss{};
  const int type = ioctl(fd, TIOCGSERIAL, &ss) == 0 ? ss.type : -1;
  return ClassifySerialDevice(maj, sysfs, type);
}

SerialWriteStrategy ChooseWriteStrategy(SerialPacingChoice choice, SerialDeviceKind kind) {
  switch (choice) {
    case SerialPacingChoice::Device:
      return SerialWriteStrategy::Device;
    case SerialPacingChoice::Program:
      return SerialWriteStrategy::Slots;
    case SerialPacingChoice::Auto:
      break;
  }
  return kind == SerialDeviceKind::Uart ? SerialWriteStrategy::Device : SerialWriteStrategy::Slots;
}

std::int64_t GridSlot::StartNs(std::uint64_t k) const { return Base + SlotOffsetNs(Index + k); }

GridSlot FirstSlotOnGrid(std::int64_t grid_ns, std::int64_t from_ns) {
  // The grid step from_ns lies in (floor division, either side of the
  // grid's point), then the first of its slots not before from_ns.
  const std::int64_t d = from_ns - grid_ns;
  std::int64_t steps = d / SlotGridStepNs;
  if (d % SlotGridStepNs < 0) --steps;
  const std::int64_t base = grid_ns + steps * SlotGridStepNs;
  const std::int64_t into = from_ns - base;  // 0 .. 50 ms
  // floor(k × 1e9 / 960) >= into exactly when k × 1e9 >= into × 960.
  const std::int64_t k = (into * SerialBytesPerSecond + 999'999'999) / 1'000'000'000;
  if (k >= SlotsPerGridStep) return GridSlot{base + SlotGridStepNs, 0};
  return GridSlot{base, static_cast<std::uint32_t>(k)};
}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(const std::string& path) {
  Close();
  path_ = path;
  error_ = SerialOpenError::None;
  errorText_.clear();
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    errorText_ = std::strerror(e);
    error_ = (e == ENOENT || e == ENODEV || e == ENXIO || e == ENOTDIR) ? SerialOpenError::Missing
             : (e == EBUSY)                                             ? SerialOpenError::Busy
                                                                        : SerialOpenError::Failed;
    return false;
  }
  if (!isatty(fd)) {
    error_ = SerialOpenError::NotATerminal;
    errorText_ = "not a terminal device";
    ::close(fd);
    return false;
  }
  // The flock holds also against root, whom TIOCEXCL does not stop.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error_ = SerialOpenError::Busy;
    errorText_ = std::strerror(errno);
    ::close(fd);
    return false;
  }
  ioctl(fd, TIOCEXCL);
  if (!SetRaw9600(fd)) {
    error_ = SerialOpenError::Failed;
    errorText_ = std::strerror(errno);
    ioctl(fd, TIOCNXCL);
    ::close(fd);
    return false;
  }
  tcflush(fd, TCIOFLUSH);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    error_ = SerialOpenError::Failed;
    errorText_ = std::strerror(errno);
    ioctl(fd, TIOCNXCL);
    ::close(fd);
    return false;
  }
  kind_ = ProbeSerialDevice(fd);
  strategy_ = ChooseWriteStrategy(pacingChoice_, kind_);
  fd_ = fd;
  {
    std::lock_guard lk(mutex_);
    head_ = queued_ = 0;
    stop_ = false;
    lineLost_ = false;
    lossText_.clear();
    run_ = GridSlot{MonotonicNs(), 0};
    sentInRun_ = 0;
    idle_ = true;
    inFlight_ = 0;
    told_.reset();
  }
  writerRealTime_.store(false, std::memory_order_release);
  writerWakeups_.store(0, std::memory_order_release);
  writer_ = std::thread([this] { WriterLoop(); });
  return true;
}

void SerialPort::Close() {
  if (writer_.joinable()) {
    {
      std::lock_guard lk(mutex_);
      stop_ = true;
      WakeWriter();
    }
    writer_.join();
  }
  if (wakeFd_ >= 0) {
    ::close(wakeFd_);
    wakeFd_ = -1;
  }
  if (fd_ >= 0) {
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // also releases the flock
    fd_ = -1;
  }
  kind_ = SerialDeviceKind::Unknown;
  strategy_ = SerialWriteStrategy::Slots;
  std::lock_guard lk(mutex_);
  head_ = queued_ = 0;
}

std::size_t SerialPort::TransmitQueueCount() {
  if (fd_ < 0) return 0;
  std::lock_guard lk(mutex_);
  return queued_ + AheadOfLine(MonotonicNs());
}

std::uint64_t SerialPort::AheadOfLine(std::int64_t now_ns) const {
  if (idle_) return 0;
  const std::uint64_t begun = RunSlotsBegun(now_ns);
  return sentInRun_ > begun ? sentInRun_ - begun : 0;
}

void SerialPort::FlushTransmit() {
  if (fd_ < 0) return;
  std::lock_guard lk(mutex_);
  head_ = queued_ = 0;
  ++flushes_;
  tcflush(fd_, TCOFLUSH);
  // What the device held ahead of its slots is gone with the driver's
  // buffer: the run ends with the byte on the line now, or with a write
  // under way, which still reaches the line. The next byte begins a new
  // run (after a locate, on the new grid).
  sentInRun_ -= AheadOfLine(MonotonicNs());
  sentInRun_ += inFlight_;
  inFlight_ = 0;
  idle_ = true;
  told_.reset();
  ++runs_;
  changed_.notify_all();
}

void SerialPort::PeekQueue(std::uint8_t* out, std::size_t n) const {
  for (std::size_t i = 0; i < n; ++i) out[i] = ring_[(head_ + i) % SerialTransmitCapacity];
}

void SerialPort::DropQueued(std::size_t n) {
  if (n > queued_) n = queued_;
  head_ = (head_ + n) % SerialTransmitCapacity;
  queued_ -= n;
}

bool SerialPort::Write(const std::uint8_t* bytes, std::size_t count, std::chrono::milliseconds timeout) {
  if (fd_ < 0) return false;
  if (count > SerialTransmitCapacity) return false;
  std::unique_lock lk(mutex_);
  if (lineLost_) return false;
  if (count == 0) return true;
  // The room is what the queue's capacity leaves of the bytes whose slots
  // have not begun, those handed to the device ahead of them included. It
  // grows as the writer takes bytes off the ring (it tells) and, for bytes
  // ahead of the line, as their slots begin (nobody tells: it is waited
  // for by the clock).
  const auto give_up = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (lineLost_) return false;
    const std::size_t pending = queued_ + static_cast<std::size_t>(AheadOfLine(MonotonicNs()));
    const std::size_t room = pending < SerialTransmitCapacity ? SerialTransmitCapacity - pending : 0;
    if (room >= count) break;
    const auto now = std::chrono::steady_clock::now();
    if (now >= give_up) return false;
    const auto slots_needed = std::chrono::nanoseconds((count - room) * 1'000'000'000ULL / SerialBytesPerSecond + 1);
    changed_.wait_until(lk, std::min(give_up, now + slots_needed));
  }
  // On the grid the run begins here, with the slot just told: the writer
  // may wake after that slot has begun, and would then take a later one.
  if (idle_ && grid_) StartRun(MonotonicNs());
  for (std::size_t i = 0; i < count; ++i) ring_[(head_ + queued_ + i) % SerialTransmitCapacity] = bytes[i];
  queued_ += count;
  WakeWriter();
  return true;
}

bool SerialPort::WaitTransmitEmpty(std::chrono::milliseconds timeout) {
  if (fd_ < 0) return true;
  std::unique_lock lk(mutex_);
  // The writer marks the line idle once it has nothing left: with the
  // slots at once, with the device's pacing when the last slot has ended.
  return changed_.wait_for(lk, timeout, [&] { return queued_ == 0 && idle_; });
}

std::size_t SerialPort::ReceiveQueueCount() {
  if (fd_ < 0) return 0;
  int waiting = 0;
  if (ioctl(fd_, FIONREAD, &waiting) != 0) {
    if (errno == EIO) {
      std::lock_guard lk(mutex_);
      LoseLine(std::strerror(EIO));
    }
    return 0;
  }
  return waiting < 0 ? 0 : static_cast<std::size_t>(waiting);
}

std::uint8_t SerialPort::ReadByte() {
  if (fd_ < 0) return 0;
  std::uint8_t b = 0;
  const ssize_t r = ::read(fd_, &b, 1);
  if (r == 1) return b;
  // A raw line without a minimum count reads 0 bytes when none is waiting;
  // an I/O error is a device that went away.
  if (r < 0 && errno == EIO) {
    std::lock_guard lk(mutex_);
    LoseLine(std::strerror(EIO));
  }
  return 0;
}

void SerialPort::FlushReceive() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

std::optional<std::int64_t> SerialPort::SlotAfterQueueNs() {
  if (fd_ < 0) return std::nullopt;
  std::lock_guard lk(mutex_);
  if (!idle_) return RunSlotStart(sentInRun_ + queued_);
  // An idle line starts its next run when the writer wakes (on the grid:
  // with the grid's next slot), but not before the last byte's slot has
  // ended.
  const GridSlot start = NextRunStart(MonotonicNs());
  if (grid_) told_ = start;
  return start.StartNs(queued_);
}

void SerialPort::SetSlotGrid(std::optional<std::int64_t> grid_ns) {
  std::lock_guard lk(mutex_);
  if (grid_ns == grid_) return;
  grid_ = grid_ns;
  told_.reset();
}

void SerialPort::MoveQueuedOntoGrid() {
  if (fd_ < 0) return;
  std::unique_lock lk(mutex_);
  // A write under way is a system call of a moment; once it is back its
  // bytes are off the queue and counted in the run that ends here.
  changed_.wait_for(lk, std::chrono::milliseconds(5), [&] { return inFlight_ == 0; });
  if (inFlight_ != 0 || !grid_ || idle_ || queued_ == 0 || strategy_ != SerialWriteStrategy::Slots) return;
  told_.reset();
  StartRun(MonotonicNs());
  changed_.notify_all();
}

GridSlot SerialPort::NextRunStart(std::int64_t now_ns) {
  const std::int64_t free_at = RunSlotStart(sentInRun_);
  const std::int64_t from = now_ns > free_at ? now_ns : free_at;
  if (!grid_) return GridSlot{from, 0};
  // A slot told a moment ago still holds, so that a grid slot that began
  // between telling and writing does not move the run a whole slot later
  // than the filler was counted for.
  if (told_ && told_->StartNs() >= free_at && told_->StartNs(1) > now_ns) return *told_;
  return FirstSlotOnGrid(*grid_, from);
}

void SerialPort::StartRun(std::int64_t now_ns) {
  run_ = NextRunStart(now_ns);
  sentInRun_ = 0;
  idle_ = false;
  told_.reset();
  ++runs_;
}

std::uint64_t SerialPort::RunSlotsBegun(std::int64_t now_ns) const {
  const std::uint64_t begun = SlotsBegun(run_.Base, now_ns);
  return begun > run_.Index ? begun - run_.Index : 0;
}

bool SerialPort::LineLost() {
  std::lock_guard lk(mutex_);
  return lineLost_;
}

std::string SerialPort::LossText() {
  std::lock_guard lk(mutex_);
  return lossText_;
}

void SerialPort::LoseLine(const std::string& reason) {
  if (lineLost_) return;
  lineLost_ = true;
  lossText_ = reason;
  head_ = queued_ = 0;
  ++flushes_;  // a write in flight is not taken off the emptied queue
  WakeWriter();
}

void SerialPort::WakeWriter() {
  changed_.notify_all();
  if (writerPolls_) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(wakeFd_, &one, sizeof one);
  }
}

bool SerialPort::HungUp(std::string& reason) const {
  pollfd p{fd_, POLLOUT, 0};
  if (::poll(&p, 1, 0) <= 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) return false;
  // The hang-up carries no error of its own; the device's, when it has one.
  int waiting = 0;
  reason = ioctl(fd_, FIONREAD, &waiting) != 0 ? std::strerror(errno) : "hung up";
  return true;
}

// Hands the queue to the device in its byte slots (1/960 s each). While
// the line stays busy the slots follow one schedule from the moment it got
// busy; after it fell idle the next byte starts a new schedule, but never
// before the last byte's slot has ended. With the Slots strategy each byte
// is written at the start of its slot; with the Device strategy all that
// is queued is written at once, taking the next free slots, and the
// device's clock keeps them.
void SerialPort::WriterLoop() {
  // As the tick thread: real-time when permitted, else as it is.
  writerRealTime_.store(TryRealTimePriority(10), std::memory_order_release);

  const bool ahead = strategy_ == SerialWriteStrategy::Device;
  std::unique_lock lk(mutex_);
  // The schedule lives in the port, where SlotAfterQueueNs reads it.
  std::uint64_t& sent = sentInRun_;
  bool& idle = idle_;
  while (!stop_) {
    writerWakeups_.fetch_add(1, std::memory_order_acq_rel);
    if (queued_ == 0) {
      if (ahead && !idle) {
        // The device is still clocking out what it was given: the run
        // ends when the last byte's slot does, unless more bytes come
        // first and join it.
        const std::int64_t run_end = RunSlotStart(sent);
        if (MonotonicNs() < run_end) {
          const auto wait = std::chrono::nanoseconds(run_end - MonotonicNs());
          changed_.wait_for(lk, wait, [&] { return stop_ || queued_ != 0; });
          continue;
        }
      }
      idle = true;
      changed_.notify_all();  // wakes WaitTransmitEmpty and waiting writers
      if (lineLost_) {
        changed_.wait(lk, [&] { return stop_; });
        continue;
      }
      // Nothing to send, so no write would fail: the writer sleeps until
      // bytes come (WakeWriter) or the device hangs up, which poll
      // reports without being asked for.
      writerPolls_ = true;
      lk.unlock();
      pollfd watch[2] = {{fd_, 0, 0}, {wakeFd_, POLLIN, 0}};
      const int ready = ::poll(watch, 2, IdleLookMs);
      std::uint64_t drained = 0;
      [[maybe_unused]] const ssize_t r = ::read(wakeFd_, &drained, sizeof drained);
      std::string reason;
      const bool gone = (ready == 0 || (watch[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) && HungUp(reason);
      lk.lock();
      writerPolls_ = false;
      if (gone) LoseLine(reason);
      continue;
    }
    std::int64_t now = MonotonicNs();
    if (idle) StartRun(now);
    std::size_t n = queued_;
    if (ahead && sent == 0 && now < RunSlotStart(0)) {
      // A run on the grid begins with its slot: the device starts clocking
      // the first byte out the moment it gets it.
      const std::int64_t wake = RunSlotStart(0);
      lk.unlock();
      SleepUntil(wake);
      lk.lock();
      continue;
    }
    if (!ahead) {
      // Slots that have begun by now, less those already used.
      const std::uint64_t begun = RunSlotsBegun(now);
      if (begun <= sent) {
        // Sleep to the slot's absolute start; new bytes need not wake us,
        // they wait for that slot anyway.
        const std::int64_t wake = RunSlotStart(sent);
        lk.unlock();
        SleepUntil(wake);
        lk.lock();
        continue;
      }
      n = std::min<std::size_t>(n, static_cast<std::size_t>(begun - sent));
      n = std::min<std::size_t>(n, SlotChunk);
    }
    PeekQueue(out_.data(), n);
    const std::uint64_t flushes_before = flushes_;
    const std::uint64_t run_before = runs_;
    inFlight_ = n;
    // The device is written without the lock, so that the program's
    // thread never waits on a system call of this one.
    lk.unlock();
    const std::int64_t write_ns = observer_ != nullptr ? MonotonicNs() : 0;
    ssize_t w = ::write(fd_, out_.data(), n);
    const int err = w < 0 ? errno : 0;
    if (w > 0 && observer_ != nullptr) observer_(observerContext_, write_ns, out_.data(), static_cast<std::size_t>(w));
    lk.lock();
    if (runs_ == run_before) inFlight_ = 0;
    changed_.notify_all();
    if (w < 0) {
      if (err == EAGAIN || err == EINTR) {
        if (ahead) {
          // The driver's buffer is full: what it holds keeps its slots,
          // the rest follows once some of it has gone out.
          changed_.wait_for(lk, std::chrono::milliseconds(10), [&] { return stop_ || flushes_ != flushes_before; });
          continue;
        }
        // The far end is not reading: try again in a moment and start a
        // new schedule then, rather than bursting what piled up.
        idle = true;
        const std::int64_t wake = MonotonicNs() + 1'000'000;
        lk.unlock();
        SleepUntil(wake);
        lk.lock();
        continue;
      }
      LoseLine(std::strerror(err));
      continue;
    }
    // A flush while the bytes were on their way dropped them already, and
    // ended their run, which counted them.
    if (flushes_ == flushes_before) DropQueued(static_cast<std::size_t>(w));
    if (runs_ == run_before) sent += static_cast<std::uint64_t>(w);
    changed_.notify_all();
  }
}

}  // namespace lumora
