// Starting lumora-ctlsim --pty as a child process and stopping it again,
// for the tests and benchmarks that talk to it over a real pty.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace lumora {

// lumora-ctlsim next to the running program (all binaries share one folder).
std::string CtlsimBesideThisProgram();

// Whether process pid has the file at path open (as one of its
// descriptors), e.g. the CPU wake-latency device while it holds a request.
bool ProcessHasOpen(pid_t pid, const std::string& path);

class CtlsimProcess {
 public:
  CtlsimProcess() = default;
  ~CtlsimProcess() { Stop(); }
  CtlsimProcess(const CtlsimProcess&) = delete;
  CtlsimProcess& operator=(const CtlsimProcess&) = delete;

  // Starts `program --pty extra...` and waits at most timeout_ms for its
  // "pty PATH" line. False (with error() saying why) when it did not come.
  bool Start(const std::string& program, const std::vector<std::string>& extra, int timeout_ms);
  // Starts `program --device PATH extra...` and waits for its "device"
  // line in the same way.
  bool StartOnDevice(const std::string& program, const std::string& device, const std::vector<std::string>& extra,
                     int timeout_ms);
  // SIGTERM, then waits at most timeout_ms for it to end (SIGKILL after).
  // Returns its exit status, -1 when it had to be killed.
  int Stop(int timeout_ms = 5000);
  // Asks for a state dump (SIGUSR1).
  void RequestState();
  // The next line it prints on standard output after the first (without
  // the newline); empty when none came within timeout_ms.
  std::string ReadLine(int timeout_ms);

  const std::string& ptyPath() const { return pty_; }
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }

 private:
  bool Launch(std::vector<std::string> args, const std::string& ready, int timeout_ms);

  pid_t pid_ = -1;
  int out_ = -1;
  std::string pty_;
  std::string error_;
  std::string pending_;  // printed and not yet taken by ReadLine
};

}  // namespace lumora
