#include "base/durable_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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
    tempPath =
        dir + "/." + base + "." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  err = errno;
  return -1;
}

// Gives the fresh file fd the permissions of the file it stands in for. A
// file system that keeps no permissions of its own (FAT refuses chmod, or
// through FUSE does not know it) is no reason to refuse a save: there every
// file has the mount's permissions anyway.
bool KeepMode(int fd, mode_t mode, int& err) {
  if (::fchmod(fd, mode & 07777) == 0) return true;
  if (errno == EPERM || errno == ENOSYS || errno == ENOTSUP || errno == EOPNOTSUPP) return true;
  err = errno;
  return false;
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
  const std::size_t want = std::min<std::uint64_t>(maxBytes, static_cast<std::uint64_t>(st.st_size));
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

std::string ResolveLinks(const std::string& path) {
  std::string current = path;
  // The same limit as the kernel's, so that a loop of links ends.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return current;
    target.resize(static_cast<std::size_t>(n));
    current = target.front() == '/' ? target : ParentDir(current) + "/" + target;
  }
  return current;
}

bool IsReadOnlyForUser(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The permission the system gives us; root may write anything, so for
  // root the file's own write bits decide, as in an editor.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES) return true;
  return ::geteuid() == 0 && (st.st_mode & 0222) == 0;
}

void RemoveStaleTemporaries(const std::string& path) {
  const std::string dir = ParentDir(path);
  const std::string prefix = "." + BaseName(path) + ".";
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0) {
      continue;
    }
    // ".NAME.PID.N.tmp": only a save whose process is gone left it.
    const std::string rest = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    const auto dot = rest.find('.');
    if (dot == std::string::npos || dot == 0) continue;
    const std::string pidText = rest.substr(0, dot);
    if (pidText.find_first_not_of("0123456789") != std::string::npos || pidText.size() > 9) continue;
    if (rest.substr(dot + 1).find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(pidText));
    if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) {
      ::unlinkat(::dirfd(d), name.c_str(), 0);
    }
  }
  ::closedir(d);
}

int CreateTemporaryBeside(const std::string& path, std::string& tempPath, std::string* reason) {
  RemoveStaleTemporaries(path);
  int err = 0;
  const int fd = CreateTemporary(path, tempPath, err);
  if (fd < 0) Fail(reason, err);
  return fd;
}

namespace {

std::atomic<HardLinkCall> hardLinkCall{nullptr};

int HardLink(const char* existing, const char* second_name) {
  const HardLinkCall call = hardLinkCall.load();
  return call != nullptr ? call(existing, second_name) : ::link(existing, second_name);
}

}  // namespace

HardLinkCall SetHardLinkCall(HardLinkCall call) { return hardLinkCall.exchange(call); }

namespace {

// Copies the open file from into the fresh file to (for folders without
// hard links); to is flushed to the disk.
bool CopyInto(int from, int to, int& err) {
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    if (n == 0) break;
    if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(n), err)) return false;
  }
  if (::fsync(to) != 0) {
    err = errno;
    return false;
  }
  return true;
}

// Puts a second name on the existing file path under a temporary name
// beside backupPath: a hard link where the file system has them, else a
// copy. The show's own name is not touched.
bool PrepareBackup(const std::string& path, const std::string& backupPath, std::string& tempBackup, int& err) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempBackup = ParentDir(backupPath) + "/." + BaseName(backupPath) + "." + std::to_string(::getpid()) + "." +
                 std::to_string(counter.fetch_add(1)) + ".tmp";
    if (HardLink(path.c_str(), tempBackup.c_str()) == 0) return true;
    if (errno == EEXIST) continue;
    // No hard links here (FAT, some network shares): a copy does the same.
    if (errno != EPERM && errno != EXDEV && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK &&
        errno != ENOSYS) {
      err = errno;
      return false;
    }
    const int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
      err = errno;
      return false;
    }
    struct stat st {};
    if (::fstat(from, &st) != 0) {
      err = errno;
      ::close(from);
      return false;
    }
    const int to = ::open(tempBackup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (to < 0) {
      err = errno;
      ::close(from);
      if (err == EEXIST) continue;
      return false;
    }
    // The backup keeps the show's permissions as a link would, whatever
    // the umask takes off a new file.
    bool ok = KeepMode(to, st.st_mode, err) && CopyInto(from, to, err);
    ::close(from);
    if (::close(to) != 0 && ok) ok = false, err = errno;
    if (!ok) ::unlink(tempBackup.c_str());
    return ok;
  }
  err = EEXIST;
  return false;
}

}  // namespace

bool ReplaceFileDurably(const std::string& path, const std::vector<std::uint8_t>& bytes, const std::string& backupPath,
                        std::string* reason) {
  return ReplaceFileDurably(path, bytes, backupPath, reason, {});
}

bool ReplaceFileDurably(const std::string& givenPath, const std::vector<std::uint8_t>& bytes,
                        const std::string& backupPath, std::string* reason, const std::function<void()>& afterStep) {
  auto step = [&afterStep] {
    if (afterStep) afterStep();
  };
  // Through a symbolic link the show is the link's target; the link stays.
  const std::string path = ResolveLinks(givenPath);
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // Never move a folder or a device aside in place of a show.
    return Fail(reason, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }
  if (exists && IsReadOnlyForUser(path)) return Fail(reason, EACCES);
  RemoveStaleTemporaries(path);
  if (!backupPath.empty()) RemoveStaleTemporaries(backupPath);

  std::string temp;
  int err = 0;
  const int fd = CreateTemporary(path, temp, err);
  if (fd < 0) return Fail(reason, err);
  step();
  // A replaced file keeps its permissions; a new one gets the umask's.
  bool ok = !exists || KeepMode(fd, st.st_mode, err);
  ok = ok && WriteAll(fd, bytes.data(), bytes.size(), err);
  if (ok && ::fsync(fd) != 0) ok = false, err = errno;
  if (::close(fd) != 0 && ok) ok = false, err = errno;
  if (!ok) {
    ::unlink(temp.c_str());
    return Fail(reason, err);
  }
  step();

  // The old show gets its backup name while it keeps its own: first a
  // second name beside the backup, then that name moved over the backup,
  // and only then the new show over the old. At every moment path holds
  // the old show or the new one.
  const bool rotate = exists && !backupPath.empty() && backupPath != path;
  if (rotate) {
    std::string tempBackup;
    if (!PrepareBackup(path, backupPath, tempBackup, err)) {
      ::unlink(temp.c_str());
      return Fail(reason, err);
    }
    step();
    if (::rename(tempBackup.c_str(), backupPath.c_str()) != 0) {
      err = errno;
      ::unlink(tempBackup.c_str());
      ::unlink(temp.c_str());
      return Fail(reason, err);
    }
    step();
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    err = errno;
    ::unlink(temp.c_str());
    return Fail(reason, err);
  }
  step();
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
