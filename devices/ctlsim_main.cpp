// lumora-ctlsim: the stand-in show controller, on a pty or a tty device.
#include <fcntl.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devices/ctlsim_runner.h"

namespace {

const char* const Usage = R"(Usage: lumora-ctlsim (--pty | --device PATH) [OPTION]...
A stand-in show controller on a serial line at 9600 baud.

  --pty                 open a pty; the first line printed is "pty PATH",
                        the device the program under test opens
  --device PATH         serve a given tty device instead (locked exclusively);
                        the first line printed is then "device PATH"
  --log FILE            one JSON line per command received:
                        {"us":MICROSECONDS,"cmd":"TEXT"}, the time its CR
                        arrived on CLOCK_MONOTONIC
  --state FILE          where the projector state goes as one JSON line, on
                        SIGUSR1 and at exit (default: standard output)
  --hardware TYPE       hardware type in the G reply, 0-15 (default 8)
  --hw-version N        hardware version in the G reply (default 104)
  --version-digits N    hex digits of the version (default 3)
  --clock internal      the controller's own clock runs from 0 at start
  --tape START [DELAY_MS]
                        a tape with time code from ShowTime START (1/20 s)
                        starts playing at once, or DELAY_MS after start
  --tape-stop SECONDS   the tape stops that long after it started: no more
                        clock steps or time code
  --z-every MS          a Z reply this often while the clock runs (default
                        1000; 0 never)
  --z-seconds           Z replies in four-digit seconds instead of tenths
  --family 7|3          the controller family: 7 answers as hardware type 7
                        (four flash slots), 3 as type 3 (three EEPROM slots)
  --nak-line K          refuse the K-th line of every upload with 'N'
                        (1 = the first line after the opening)

Memory uploads are acknowledged line by line ('Y', or 'N' for a bad
checksum); a finished upload is stored into its slot, shown in the next
directory, and reported on standard output as one JSON line
  {"stored":{"slot":N,"name":"...","cues":N,"lines":N,"records":"HEX"}}

  --help                this text
  --version             the version of lumora-ctlsim

While the clock runs (--clock, --tape, or a T command) it sends '.' every
1/20 s. SIGUSR1 writes the projector state; SIGTERM or SIGINT end it.

Exit status: 0 ended by a signal, 1 the line could not be opened or the log
not written, 2 bad input on the command line.
)";

const char* const VersionText = "lumora-ctlsim (Lumora) " LUMORA_VERSION
                                "\n"
                                "Copyright (C) 2026 The Lumora developers.\n"
                                "There is NO WARRANTY, to the extent permitted by law.\n";

bool SetRaw9600(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

bool ParseInt(const char* s, long lo, long hi, long& out) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s, &end, 0);
  if (errno != 0 || end == s || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

void WriteState(const std::string& path, const std::string& json) {
  if (path.empty()) {
    std::printf("%s\n", json.c_str());
    std::fflush(stdout);
    return;
  }
  std::string tmp = path + ".tmp";
  if (std::FILE* f = std::fopen(tmp.c_str(), "w")) {
    std::fprintf(f, "%s\n", json.c_str());
    std::fclose(f);
    std::rename(tmp.c_str(), path.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  lumora::CtlsimConfig config;
  bool usePty = false;
  std::string device, logPath, statePath;
  std::vector<std::string> args(argv + 1, argv + argc);
  auto bad = [](const std::string& what) {
    std::fprintf(stderr, "lumora-ctlsim: %s\nTry 'lumora-ctlsim --help' for more information.\n", what.c_str());
    return 2;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto next = [&]() -> const char* { return i + 1 < args.size() ? args[++i].c_str() : nullptr; };
    long v = 0;
    if (a == "--help" || a == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    } else if (a == "--version") {
      std::fputs(VersionText, stdout);
      return 0;
    } else if (a == "--pty") {
      usePty = true;
    } else if (a == "--device") {
      const char* p = next();
      if (p == nullptr) return bad("--device needs a path");
      device = p;
    } else if (a == "--log") {
      const char* p = next();
      if (p == nullptr) return bad("--log needs a file");
      logPath = p;
    } else if (a == "--state") {
      const char* p = next();
      if (p == nullptr) return bad("--state needs a file");
      statePath = p;
    } else if (a == "--hardware") {
      const char* p = next();
      if (p == nullptr || !ParseInt(p, 0, 15, v)) return bad("--hardware needs a type 0-15");
      config.HardwareType = static_cast<std::uint8_t>(v);
    } else if (a == "--hw-version") {
      const char* p = next();
      if (p == nullptr || !ParseInt(p, 0, 65535, v)) return bad("--hw-version needs a number 0-65535");
      config.HardwareVersion = static_cast<std::uint16_t>(v);
    } else if (a == "--version-digits") {
      const char* p = next();
      if (p == nullptr || !ParseInt(p, 0, 4, v)) return bad("--version-digits needs 0-4");
      config.VersionDigits = static_cast<int>(v);
    } else if (a == "--clock") {
      const char* p = next();
      if (p == nullptr || std::strcmp(p, "internal") != 0) return bad("--clock takes: internal");
      config.Clock = lumora::CtlsimConfig::ClockMode::Internal;
    } else if (a == "--tape") {
      // START, and optionally the delay before the tape starts: a second
      // argument that is a number.
      const char* s = next();
      long start = 0, delay = 0;
      if (s == nullptr || !ParseInt(s, 0, 1728000, start)) return bad("--tape needs START (0-1728000) [DELAY_MS]");
      if (i + 1 < args.size() && ParseInt(args[i + 1].c_str(), 0, 86400000, delay)) ++i;
      config.Clock = lumora::CtlsimConfig::ClockMode::Tape;
      config.TapeStart = static_cast<std::int32_t>(start);
      config.TapeDelayUs = static_cast<std::int64_t>(delay) * 1000;
    } else if (a == "--tape-stop") {
      const char* p = next();
      char* end = nullptr;
      double after = p ? std::strtod(p, &end) : -1;
      if (p == nullptr || end == p || *end != '\0' || !(after >= 0 && after <= 86400))
        return bad("--tape-stop needs SECONDS (0-86400)");
      config.TapeStopUs = static_cast<std::int64_t>(after * 1e6);
    } else if (a == "--z-every") {
      const char* p = next();
      if (p == nullptr || !ParseInt(p, 0, 3600000, v)) return bad("--z-every needs milliseconds");
      config.ZEveryMs = static_cast<int>(v);
    } else if (a == "--family") {
      const char* p = next();
      if (p == nullptr || (std::strcmp(p, "7") != 0 && std::strcmp(p, "3") != 0)) return bad("--family takes 7 or 3");
      config.HardwareType = static_cast<std::uint8_t>(p[0] - '0');
    } else if (a == "--nak-line") {
      const char* p = next();
      if (p == nullptr || !ParseInt(p, 1, 100000, v)) return bad("--nak-line needs a line number from 1");
      config.NakLine = static_cast<int>(v);
    } else if (a == "--z-seconds") {
      config.ZInSeconds = true;
    } else {
      return bad("unknown argument " + a);
    }
  }
  if (usePty == !device.empty()) return bad("give exactly one of --pty and --device");

  // The signals are taken by sigwait below, not by handlers: block them
  // before any thread starts so that every thread inherits the mask.
  sigset_t sigs;
  sigemptyset(&sigs);
  sigaddset(&sigs, SIGTERM);
  sigaddset(&sigs, SIGINT);
  sigaddset(&sigs, SIGUSR1);
  sigaddset(&sigs, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &sigs, nullptr);

  int fd = -1;
  int heldSlave = -1;
  if (usePty) {
    int master = -1;
    char name[256] = {};
    if (openpty(&master, &heldSlave, name, nullptr, nullptr) != 0) {
      std::fprintf(stderr, "lumora-ctlsim: cannot open a pty: %s\n", std::strerror(errno));
      return 1;
    }
    // Raw before anyone opens the slave, so that nothing is echoed or
    // translated. Keeping the slave open ourselves means the master does
    // not fail while the program under test has it closed.
    SetRaw9600(heldSlave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(heldSlave, F_SETFD, FD_CLOEXEC);
    fd = master;
    std::printf("pty %s\n", name);
    std::fflush(stdout);
  } else {
    fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "lumora-ctlsim: cannot open %s: %s\n", device.c_str(), std::strerror(errno));
      return 1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      std::fprintf(stderr, "lumora-ctlsim: %s is in use by another program\n", device.c_str());
      return 1;
    }
    if (isatty(fd)) {
      ioctl(fd, TIOCEXCL);
      SetRaw9600(fd);
    }
    std::printf("device %s\n", device.c_str());
    std::fflush(stdout);
  }

  std::FILE* log = nullptr;
  if (!logPath.empty()) {
    log = std::fopen(logPath.c_str(), "w");
    if (log == nullptr) {
      std::fprintf(stderr, "lumora-ctlsim: cannot write %s: %s\n", logPath.c_str(), std::strerror(errno));
      return 1;
    }
  }

  lumora::ControllerSimRunner runner(config, fd, log);
  runner.SetReport(stdout);
  if (!runner.Start()) {
    std::fprintf(stderr, "lumora-ctlsim: cannot start: %s\n", std::strerror(errno));
    return 1;
  }
  for (;;) {
    int sig = 0;
    if (sigwait(&sigs, &sig) != 0) continue;
    if (sig == SIGUSR1) {
      WriteState(statePath, runner.StateJson());
      continue;
    }
    break;
  }
  runner.Stop();
  WriteState(statePath, runner.StateJson());
  if (log != nullptr) std::fclose(log);
  if (heldSlave >= 0) close(heldSlave);
  close(fd);
  return 0;
}
