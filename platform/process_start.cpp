/*
 * Finds an executable and starts it as a process independent of the caller. Starting forks twice:
 * the intermediate child opens a new session and exits at once, and the grandchild executes the
 * program. A close-on-exec pipe carries an errno back if a step fails, so the caller learns the
 * outcome of the exec itself and not merely of the fork.
 */
#include "platform/process_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace lumora {

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string ErrnoText(int err) { return std::strerror(err); }

// Reads exactly one int unless the pipe closes first (then the exec worked).
bool ReadErrno(int fd, int& err) {
  ssize_t got;
  do {
    got = ::read(fd, &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof err);
}

}  // namespace

std::string FindProgram(const std::string& name, const std::vector<std::string>& firstDirs) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string{};
  std::vector<std::string> dirs = firstDirs;
  if (const char* path = std::getenv("PATH")) {
    std::string all = path;
    std::size_t start = 0;
    // The test is <= so that an empty last entry counts. An empty PATH entry means the current
    // directory: "/usr/bin:" has 9 characters, the second round starts at 9 and adds ".".
    while (start <= all.size()) {
      std::size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      dirs.push_back(end > start ? all.substr(start, end - start) : std::string("."));
      start = end + 1;
    }
  }
  for (const std::string& dir : dirs) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return {};
}

ProcessStartResult StartDetachedProcess(const std::string& programPath, const std::vector<std::string>& args) {
  ProcessStartResult result;
  if (!IsExecutableFile(programPath)) {
    struct stat st {};
    // A file that exists but cannot be run, a folder included, is told as EACCES, because stat
    // succeeded and left no errno to use.
    result.reason = ErrnoText(::stat(programPath.c_str(), &st) != 0 ? errno : EACCES);
    return result;
  }
  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls are allowed.
  std::vector<std::string> owned;
  owned.reserve(args.size() + 1);
  // Without a '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is the name.
  std::string base = programPath.substr(programPath.rfind('/') + 1);
  owned.push_back(base);
  for (const std::string& a : args) owned.push_back(a);
  std::vector<char*> argv;
  // These pointers go into the strings of owned, which must not change from here until execv.
  for (std::string& s : owned) argv.push_back(s.data());
  argv.push_back(nullptr);

  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    result.reason = ErrnoText(errno);
    return result;
  }
  pid_t first = ::fork();
  if (first < 0) {
    // Saved first, because close may overwrite errno.
    int err = errno;
    ::close(errPipe[0]);
    ::close(errPipe[1]);
    result.reason = ErrnoText(err);
    return result;
  }
  if (first == 0) {
    // Intermediate child: a new session, then the real program in a
    // grandchild so that init reaps it and we keep no zombie.
    ::close(errPipe[0]);
    ::setsid();
    pid_t second = ::fork();
    if (second < 0) {
      int err = errno;
      (void)!::write(errPipe[1], &err, sizeof err);
      ::_exit(1);
    }
    if (second > 0) ::_exit(0);
    // A blocked signal mask and an ignored SIGPIPE would both survive execv, so they are reset
    // here.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(programPath.c_str(), argv.data());
    int err = errno;
    (void)!::write(errPipe[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(errPipe[1]);
  int status = 0;
  // Reaps the intermediate child, which exits right after its own fork, so this does not wait for
  // the program to end.
  while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  // The read ends with no data once each write end is closed: ours above, the intermediate child's
  // by its exit, the grandchild's by a successful exec. A write end left open here would make it
  // block.
  bool failed = ReadErrno(errPipe[0], err);
  ::close(errPipe[0]);
  if (failed) {
    result.reason = ErrnoText(err);
    return result;
  }
  result.started = true;
  return result;
}

}  // namespace lumora
