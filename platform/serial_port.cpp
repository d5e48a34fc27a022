#include "platform/serial_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace lumora {

namespace {

std::int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Start of byte slot k of a run that began at epoch: exact integer
// arithmetic, so a long run does not drift from the line rate.
std::int64_t SlotStart(std::int64_t epoch, std::uint64_t k) {
  return epoch + static_cast<std::int64_t>(k * 1'000'000'000ULL / SerialBytesPerSecond);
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
  fd_ = fd;
  {
    std::lock_guard lk(mutex_);
    queue_.clear();
    stop_ = false;
    lineLost_ = false;
  }
  writer_ = std::thread([this] { WriterLoop(); });
  return true;
}

void SerialPort::Close() {
  if (writer_.joinable()) {
    {
      std::lock_guard lk(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    writer_.join();
  }
  if (fd_ >= 0) {
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // also releases the flock
    fd_ = -1;
  }
  std::lock_guard lk(mutex_);
  queue_.clear();
}

std::size_t SerialPort::TransmitQueueCount() {
  if (fd_ < 0) return 0;
  std::lock_guard lk(mutex_);
  return queue_.size();
}

void SerialPort::FlushTransmit() {
  if (fd_ < 0) return;
  std::lock_guard lk(mutex_);
  queue_.clear();
  tcflush(fd_, TCOFLUSH);
  changed_.notify_all();
}

bool SerialPort::Write(const std::uint8_t* bytes, std::size_t count,
                       std::chrono::milliseconds timeout) {
  if (fd_ < 0) return false;
  if (count > SerialTransmitCapacity) return false;
  if (count == 0) return true;
  std::unique_lock lk(mutex_);
  bool room = changed_.wait_for(lk, timeout, [&] {
    return SerialTransmitCapacity - queue_.size() >= count;
  });
  if (!room) return false;
  queue_.insert(queue_.end(), bytes, bytes + count);
  changed_.notify_all();
  return true;
}

bool SerialPort::WaitTransmitEmpty(std::chrono::milliseconds timeout) {
  if (fd_ < 0) return true;
  std::unique_lock lk(mutex_);
  return changed_.wait_for(lk, timeout, [&] { return queue_.empty(); });
}

std::size_t SerialPort::ReceiveQueueCount() {
  if (fd_ < 0) return 0;
  int waiting = 0;
  if (ioctl(fd_, FIONREAD, &waiting) != 0 || waiting < 0) return 0;
  return static_cast<std::size_t>(waiting);
}

std::uint8_t SerialPort::ReadByte() {
  if (fd_ < 0) return 0;
  std::uint8_t b = 0;
  if (::read(fd_, &b, 1) != 1) return 0;
  return b;
}

void SerialPort::FlushReceive() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

bool SerialPort::lineLost() {
  std::lock_guard lk(mutex_);
  return lineLost_;
}

// Hands the queue to the device one byte slot (1/960 s) at a time. While
// the line stays busy the slots follow one schedule from the moment it got
// busy; after it fell idle the next byte starts a new schedule, but never
// before the last byte's slot has ended.
void SerialPort::WriterLoop() {
  std::unique_lock lk(mutex_);
  std::int64_t epoch = MonotonicNs();
  std::uint64_t sent = 0;
  bool idle = true;
  while (!stop_) {
    if (queue_.empty()) {
      idle = true;
      changed_.notify_all();  // wakes WaitTransmitEmpty and waiting writers
      changed_.wait(lk, [&] { return stop_ || !queue_.empty(); });
      continue;
    }
    std::int64_t now = MonotonicNs();
    if (idle) {
      std::int64_t freeAt = SlotStart(epoch, sent);
      epoch = now > freeAt ? now : freeAt;
      sent = 0;
      idle = false;
    }
    // Slots that have begun by now, less those already used.
    std::uint64_t begun =
        now < epoch ? 0
                    : static_cast<std::uint64_t>(now - epoch) * SerialBytesPerSecond / 1'000'000'000ULL + 1;
    if (begun <= sent) {
      std::int64_t wake = SlotStart(epoch, sent);
      changed_.wait_until(lk, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(wake)));
      continue;
    }
    std::size_t n = static_cast<std::size_t>(begun - sent);
    if (n > queue_.size()) n = queue_.size();
    std::uint8_t chunk[64];
    if (n > sizeof chunk) n = sizeof chunk;
    for (std::size_t i = 0; i < n; ++i) chunk[i] = queue_[i];
    ssize_t w = lineLost_ ? static_cast<ssize_t>(n) : ::write(fd_, chunk, n);
    if (w < 0) {
      if (errno == EAGAIN || errno == EINTR) {
        // The far end is not reading: try again in a moment and start a
        // new schedule then, rather than bursting what piled up.
        idle = true;
        changed_.wait_for(lk, std::chrono::milliseconds(1));
        continue;
      }
      lineLost_ = true;
      w = static_cast<ssize_t>(n);
    }
    queue_.erase(queue_.begin(), queue_.begin() + w);
    sent += static_cast<std::uint64_t>(w);
    changed_.notify_all();
  }
}

}  // namespace lumora
