#include "devices/ctlsim_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

// POSIX leaves this declaration to the program; it passes our environment on to the child.
extern char** environ;

namespace lumora {

std::string CtlsimBesideThisProgram() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // Without /proc the bare name is returned, which posix_spawn looks up in the current directory
  // and not along PATH.
  if (n <= 0) return "lumora-ctlsim";
  std::string self(buf, static_cast<std::size_t>(n));
  // "/a/b/test" gives "/a/b/" plus the name. Without a slash rfind returns npos, and npos + 1
  // wraps to 0, leaving an empty prefix.
  return self.substr(0, self.rfind('/') + 1) + "lumora-ctlsim";
}

bool ProcessHasOpen(pid_t pid, const std::string& path) {
  // The descriptors name their files by their canonical paths.
  char canonical[PATH_MAX];
  // A path that cannot be resolved is compared as given.
  const std::string wanted = realpath(path.c_str(), canonical) != nullptr ? std::string(canonical) : path;
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* d = opendir(dir.c_str());
  // False also means that the process is gone or its descriptors may not be listed.
  if (d == nullptr) return false;
  bool found = false;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    char target[PATH_MAX];
    const ssize_t n = readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == wanted) found = true;
  }
  closedir(d);
  return found;
}

bool CtlsimProcess::Start(const std::string& program, const std::vector<std::string>& extra, int timeout_ms) {
  std::vector<std::string> args{program, "--pty"};
  args.insert(args.end(), extra.begin(), extra.end());
  return Launch(std::move(args), "pty ", timeout_ms);
}

bool CtlsimProcess::StartOnDevice(const std::string& program, const std::string& device,
                                  const std::vector<std::string>& extra, int timeout_ms) {
  std::vector<std::string> args{program, "--device", device};
  args.insert(args.end(), extra.begin(), extra.end());
  return Launch(std::move(args), "device ", timeout_ms);
}

bool CtlsimProcess::Launch(std::vector<std::string> args, const std::string& ready, int timeout_ms) {
  Stop();
  const std::string program = args[0];
  error_.clear();
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child; only the copy that dup2 puts on its
  // standard output stays open there.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = std::strerror(errno);
    return false;
  }
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must not change until the spawn is done.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // posix_spawn returns its error number and does not report through errno.
  if (rc != 0) {
    pid_ = -1;
    ::close(fds[0]);
    error_ = "cannot start " + program + ": " + std::strerror(rc);
    return false;
  }
  out_ = fds[0];
  // Read the first line, "pty PATH" or "device PATH".
  std::string line;
  // One deadline for the whole line, however many pieces it arrives in.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (line.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char c[256];
    ssize_t r = ::read(out_, c, sizeof c);
    // End of file: the child ended or closed its output, for example after refusing an option.
    if (r <= 0) break;
    line.append(c, static_cast<std::size_t>(r));
  }
  std::size_t nl = line.find('\n');
  if (nl == std::string::npos || line.rfind(ready, 0) != 0) {
    error_ = "lumora-ctlsim printed no \"" + ready + "\" line";
    Stop();
    return false;
  }
  // For "pty /dev/pts/3" the newline is at 14 and the prefix is 4 long, so 10 characters of path
  // remain.
  pty_ = line.substr(ready.size(), nl - ready.size());
  pending_ = line.substr(nl + 1);
  return true;
}

std::string CtlsimProcess::ReadLine(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // A line already buffered is returned without waiting, even with a timeout of 0. An unfinished
  // line stays in pending_ for the next call.
  while (pending_.find('\n') == std::string::npos && out_ >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char c[4096];
    ssize_t r = ::read(out_, c, sizeof c);
    if (r <= 0) return "";
    pending_.append(c, static_cast<std::size_t>(r));
  }
  std::size_t nl = pending_.find('\n');
  if (nl == std::string::npos) return "";
  std::string line = pending_.substr(0, nl);
  pending_.erase(0, nl + 1);
  return line;
}

void CtlsimProcess::RequestState() {
  // The guard matters: kill with -1 would signal every process we may signal.
  if (pid_ > 0) kill(pid_, SIGUSR1);
}

int CtlsimProcess::Stop(int timeout_ms) {
  int result = 0;
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    pid_t done = 0;
    // waitpid has no timeout, so it is polled every 5 ms; 0 means the child is still running.
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == pid_) {
      // A child ended by a signal has no exit status and also gives -1.
      result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
      kill(pid_, SIGKILL);
      // Waits without limit, since SIGKILL cannot be ignored, and reaps the child so that no
      // zombie remains.
      waitpid(pid_, &status, 0);
      result = -1;
    }
    // Forgotten once reaped, because the system may give the number to another process.
    pid_ = -1;
  }
  if (out_ >= 0) {
    ::close(out_);
    out_ = -1;
  }
  pending_.clear();
  return result;
}

}  // namespace lumora
