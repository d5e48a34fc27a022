/*
 * Turns blocked signals into records on a non-blocking descriptor, which can be polled without
 * consuming them or read one at a time.
 */
#include "platform/termination_signals.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <csignal>

namespace lumora {

int OpenTerminationSignalFd() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return -1;
  int fd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  // Left blocked with no descriptor to read them from, the signals would stay pending and no
  // longer end the process.
  if (fd < 0) ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  return fd;
}

int ReadTerminationSignal(int fd) {
  signalfd_siginfo info{};
  if (::read(fd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return 0;
  return static_cast<int>(info.ssi_signo);
}

bool TerminationSignalPending(int fd) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

}  // namespace lumora
