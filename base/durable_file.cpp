#include "base/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace lumora {

namespace {

void SetReason(std::string* reason, const std::string& text) {
  if (reason != nullptr) *reason = text;
}

bool Fail(std::string* reason, int err) {
  SetReason(reason, SystemErrorText(err));
  return false;
}

std::string ParentDir(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, int& err) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Creates a fresh file next to path; its name starts with a dot so that
// file dialogs do not offer it should a crash leave it behind.
int CreateTemporary(const std::string& path, std::string& tempPath, int& err) {
  static std::atomic<unsigned> counter{0};
  const std::string dir = ParentDir(path);
  const std::string base = BaseName(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = dir + "/." + base + "." + std::to_string(::getpid()) + "." +
               std::to_string(counter.fetch_add(1)) + ".tmp";
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  err = errno;
  return -1;
}

void SyncDirectory(const std::string& path) {
  const int fd = ::open(ParentDir(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: some file systems refuse it for folders
  ::close(fd);
}

}  // namespace

std::string SystemErrorText(int err) { return std::strerror(err); }

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool ReadFileBytes(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                   std::uint64_t* fileSize, std::string* reason) {
  out.clear();
  // Non-blocking, so that a FIFO given by mistake cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Fail(reason, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return Fail(reason, err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(reason, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }
  if (fileSize != nullptr) *fileSize = static_cast<std::uint64_t>(st.st_size);
  const std::size_t want =
      std::min<std::uint64_t>(maxBytes, static_cast<std::uint64_t>(st.st_size));
  out.resize(want);
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n = ::read(fd, out.data() + got, want - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      out.clear();
      return Fail(reason, err);
    }
    if (n == 0) break;  // the file shrank while we read it
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  ::close(fd);
  return true;
}

bool ReplaceFileDurably(const std::string& path, const std::vector<std::uint8_t>& bytes,
                        const std::string& backupPath, std::string* reason) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // Never move a folder or a device aside in place of a show.
    return Fail(reason, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }

  std::string temp;
  int err = 0;
  const int fd = CreateTemporary(path, temp, err);
  if (fd < 0) return Fail(reason, err);
  // A replaced file keeps its permissions; a new one gets the umask's.
  bool ok = !exists || ::fchmod(fd, st.st_mode & 07777) == 0;
  if (!ok) err = errno;
  ok = ok && WriteAll(fd, bytes.data(), bytes.size(), err);
  if (ok && ::fsync(fd) != 0) ok = false, err = errno;
  if (::close(fd) != 0 && ok) ok = false, err = errno;
  if (!ok) {
    ::unlink(temp.c_str());
    return Fail(reason, err);
  }

  const bool rotate = exists && !backupPath.empty() && backupPath != path;
  if (rotate) {
    ::unlink(backupPath.c_str());  // an older backup goes; a missing one is fine
    if (::rename(path.c_str(), backupPath.c_str()) != 0 && errno != ENOENT) {
      err = errno;
      ::unlink(temp.c_str());
      return Fail(reason, err);
    }
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    err = errno;
    if (rotate) ::rename(backupPath.c_str(), path.c_str());
    ::unlink(temp.c_str());
    return Fail(reason, err);
  }
  SyncDirectory(path);
  return true;
}

bool MakeDirectories(const std::string& path, std::string* reason) {
  if (path.empty()) return true;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    const std::string part = path.substr(0, pos);
    if (part.empty()) continue;
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return Fail(reason, errno);
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Fail(reason, errno);
  if (!S_ISDIR(st.st_mode)) return Fail(reason, ENOTDIR);
  return true;
}

}  // namespace lumora
