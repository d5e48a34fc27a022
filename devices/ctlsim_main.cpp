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
#include <optional>
#include <string>
#include <vector>

#include "base/real_time.h"
#include "devices/ctlsim_runner.h"

namespace {

// A raw string, so the quotes and braces of the JSON examples need no escapes; a closing
// parenthesis directly followed by a quote inside the text would end it early.
const char* const Usage = R"(Usage: lumora-ctlsim (--pty | --device PATH) [OPTION]...
A stand-in show controller on a serial line at 9600 baud.

  --pty                 open a pty; the first line printed is "pty PATH",
                        the device the program under test opens
  --device PATH         serve a given tty device instead (locked exclusively);
                        the first line printed is then "device PATH"
  --log FILE            one JSON line per command received:
                        {"us":MICROSECONDS,"read_us":MICROSECONDS,"cmd":"TEXT"},
                        the time its CR arrived at the line's rate and the
                        time it was read, on CLOCK_MONOTONIC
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
  --uart                take the line's bytes at 960 a second, as a UART at
                        this end would, and leave the rest waiting in the
                        pty: a sender that hands over many bytes at once is
                        then paced as on a real line
  --keep-cpus-awake     keep the machine's processors out of their sleep
                        states while serving (where the system permits it;
                        without a word otherwise): a processor woken from
                        sleep for each byte holds up the kernel's delivery
                        of a pty's bytes and this reader's reading of them
                        by up to milliseconds, which would be measured as
                        the sender's lateness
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

// LUMORA_VERSION has to be a macro that expands to a string literal, because it is joined to its
// neighbours by literal concatenation.
const char* const VersionText = "lumora-ctlsim (Lumora) " LUMORA_VERSION
                                "\n"
                                "Copyright (C) 2026 The Lumora developers.\n"
                                "There is NO WARRANTY, to the extent permitted by law.\n";

// Starts from the settings the terminal has and changes only what a raw 9600 baud line needs.
// CLOCAL ignores the modem control lines, so a cable without carrier works, and CREAD turns the
// receiver on.
bool SetRaw9600(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

// Base 0 accepts C notation: "0x10" is 16 and "010" is 8. The whole string must be a number within
// lo and hi, so "12x" and "" are refused, and out keeps its value on failure. errno is cleared
// first because strtol sets it on overflow but does not reset it on success.
bool ParseInt(const char* s, long lo, long hi, long& out) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s, &end, 0);
  if (errno != 0 || end == s || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// An empty path means standard output, flushed at once because a pipe there is fully buffered and
// a waiting reader would see nothing.
void WriteState(const std::string& path, const std::string& json) {
  if (path.empty()) {
    std::printf("%s\n", json.c_str());
    std::fflush(stdout);
    return;
  }
  // Written beside the target and then renamed over it, so that a reader polling the file finds
  // either the earlier state or the whole new line, not half of one.
  std::string tmp = path + ".tmp";
  if (std::FILE* f = std::fopen(tmp.c_str(), "w")) {
    std::fprintf(f, "%s\n", json.c_str());
    std::fclose(f);
    std::rename(tmp.c_str(), path.c_str());
  }
}

// Empty strings mean "not given": no Device, no log, and the state on standard output.
struct Options {
  lumora::CtlsimConfig Config;
  bool UsePty = false;
  bool UartReads = false;
  bool KeepCpusAwake = false;
  std::string Device, LogPath, StatePath;
};

// The arguments left to read, for an option that takes values.
class Arguments {
 public:
  // Skips the program name and copies the rest. The list does not change afterwards, so references
  // from Take and pointers from Value stay good as long as this object lives.
  Arguments(int argc, char** argv) : args_(argv + 1, argv + argc) {}
  bool Done() const { return at_ >= args_.size(); }
  // Only to be called while Done() is false; there is no bounds check here.
  const std::string& Take() { return args_[at_++]; }
  // The next argument, or null at the end.
  const char* Value() { return Done() ? nullptr : Take().c_str(); }
  // The next argument when it is a number in [lo, hi]; nothing is taken
  // otherwise.
  bool OptionalNumber(long lo, long hi, long& out) {
    // For "--tape 200 --log f" the word "--log" is not a number and stays for the next round of
    // ParseArguments. A number out of range stays too, and is then reported as an unknown
    // argument.
    if (Done() || !ParseInt(args_[at_].c_str(), lo, hi, out)) return false;
    ++at_;
    return true;
  }

 private:
  std::vector<std::string> args_;
  // Index of the next argument not yet taken; equal to the size when all are used up.
  std::size_t at_ = 0;
};

// One option: what it does with its values; false when they are bad, and
// the problem is told as Complaint.
struct Option {
  const char* Name;
  // Empty for options without values, whose Apply cannot fail.
  const char* Complaint;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  bool (*Apply)(Options& o, Arguments& args);
};

// Takes the next argument even if it proves bad; that does no harm, since a false return ends the
// program.
bool Number(Arguments& args, long lo, long hi, long& out) {
  const char* p = args.Value();
  return p != nullptr && ParseInt(p, lo, hi, out);
}

// Options are applied in the order given, so of two that set the same field the later one wins:
// --family after --hardware replaces the type, and --tape after --clock replaces the clock mode.
const Option OptionTable[] = {
    {"--pty", "",
     [](Options& o, Arguments&) {
       o.UsePty = true;
       return true;
     }},
    {"--device", "--device needs a path",
     [](Options& o, Arguments& args) {
       // The next word is taken whatever it looks like, even one that begins with dashes. An empty
       // path passes here but counts as no device in the final check of ParseArguments.
       const char* p = args.Value();
       if (p != nullptr) o.Device = p;
       return p != nullptr;
     }},
    {"--log", "--log needs a file",
     [](Options& o, Arguments& args) {
       const char* p = args.Value();
       if (p != nullptr) o.LogPath = p;
       return p != nullptr;
     }},
    {"--state", "--state needs a file",
     [](Options& o, Arguments& args) {
       const char* p = args.Value();
       if (p != nullptr) o.StatePath = p;
       return p != nullptr;
     }},
    {"--hardware", "--hardware needs a type 0-15",
     [](Options& o, Arguments& args) {
       long v = 0;
       if (!Number(args, 0, 15, v)) return false;
       // The range check just made keeps this narrowing cast lossless.
       o.Config.HardwareType = static_cast<std::uint8_t>(v);
       return true;
     }},
    {"--hw-version", "--hw-version needs a number 0-65535",
     [](Options& o, Arguments& args) {
       long v = 0;
       if (!Number(args, 0, 65535, v)) return false;
       o.Config.HardwareVersion = static_cast<std::uint16_t>(v);
       return true;
     }},
    {"--version-digits", "--version-digits needs 0-4",
     [](Options& o, Arguments& args) {
       long v = 0;
       if (!Number(args, 0, 4, v)) return false;
       o.Config.VersionDigits = static_cast<int>(v);
       return true;
     }},
    {"--clock", "--clock takes: internal",
     [](Options& o, Arguments& args) {
       const char* p = args.Value();
       if (p == nullptr || std::strcmp(p, "internal") != 0) return false;
       o.Config.Clock = lumora::CtlsimConfig::ClockMode::Internal;
       return true;
     }},
    {"--tape", "--tape needs START (0-1728000) [DELAY_MS]",
     [](Options& o, Arguments& args) {
       // START, and optionally the delay before the tape starts: a second
       // argument that is a number.
       long start = 0, delay = 0;
       // START counts steps of 1/20 s, so the limit of 1728000 is 86400 s times 20, one full day.
       if (!Number(args, 0, 1728000, start)) return false;
       // The result may be ignored: without a second number delay stays 0 and the tape starts at
       // once.
       args.OptionalNumber(0, 86400000, delay);
       o.Config.Clock = lumora::CtlsimConfig::ClockMode::Tape;
       o.Config.TapeStart = static_cast<std::int32_t>(start);
       // Widened before multiplying, since the longest delay, 86400000 ms, is 86400000000 us and
       // does not fit into 32 bits.
       o.Config.TapeDelayUs = static_cast<std::int64_t>(delay) * 1000;
       return true;
     }},
    {"--tape-stop", "--tape-stop needs SECONDS (0-86400)",
     [](Options& o, Arguments& args) {
       const char* p = args.Value();
       char* end = nullptr;
       const double after = p ? std::strtod(p, &end) : -1;
       // The range test is written as a negation so that "nan", which strtod accepts, fails it as
       // well.
       if (p == nullptr || end == p || *end != '\0' || !(after >= 0 && after <= 86400)) return false;
       // Fractions are allowed: 2.5 seconds become 2500000 us. Without this option the field keeps
       // its -1, which means the tape never stops.
       o.Config.TapeStopUs = static_cast<std::int64_t>(after * 1e6);
       return true;
     }},
    {"--z-every", "--z-every needs milliseconds",
     [](Options& o, Arguments& args) {
       long v = 0;
       if (!Number(args, 0, 3600000, v)) return false;
       o.Config.ZEveryMs = static_cast<int>(v);
       return true;
     }},
    {"--keep-cpus-awake", "",
     [](Options& o, Arguments&) {
       o.KeepCpusAwake = true;
       return true;
     }},
    {"--family", "--family takes 7 or 3",
     [](Options& o, Arguments& args) {
       const char* p = args.Value();
       if (p == nullptr || (std::strcmp(p, "7") != 0 && std::strcmp(p, "3") != 0)) return false;
       // The comparison above admits only "7" and "3", so the single digit is the hardware type
       // itself.
       o.Config.HardwareType = static_cast<std::uint8_t>(p[0] - '0');
       return true;
     }},
    {"--nak-line", "--nak-line needs a line number from 1",
     [](Options& o, Arguments& args) {
       long v = 0;
       // Starts at 1 because 0 in the configuration means that no line is refused.
       if (!Number(args, 1, 100000, v)) return false;
       o.Config.NakLine = static_cast<int>(v);
       return true;
     }},
    {"--z-seconds", "",
     [](Options& o, Arguments&) {
       o.Config.ZInSeconds = true;
       return true;
     }},
    {"--uart", "",
     [](Options& o, Arguments&) {
       o.UartReads = true;
       return true;
     }},
};

// Returns the exit status for bad input, so that a caller can report and return in one statement.
int BadInput(const std::string& what) {
  std::fprintf(stderr, "lumora-ctlsim: %s\nTry 'lumora-ctlsim --help' for more information.\n", what.c_str());
  return 2;
}

// Reads the command line into o; the exit status when the program is to
// end at once (after --help or --version, or for bad input).
std::optional<int> ParseArguments(int argc, char** argv, Options& o) {
  Arguments args(argc, argv);
  while (!args.Done()) {
    const std::string a = args.Take();
    // Acts as soon as it is reached: a bad argument before it is still reported, while those after
    // it are not looked at.
    if (a == "--help" || a == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::fputs(VersionText, stdout);
      return 0;
    }
    const Option* option = nullptr;
    for (const Option& candidate : OptionTable)
      if (a == candidate.Name) option = &candidate;
    if (option == nullptr) return BadInput("unknown argument " + a);
    // Apply also takes the option's values from args, so the next round begins at the following
    // option.
    if (!option->Apply(o, args)) return BadInput(option->Complaint);
  }
  // The two sides are equal when both were given (true, true) or neither was (false, false);
  // exactly one of them makes them differ.
  if (o.UsePty == !o.Device.empty()) return BadInput("give exactly one of --pty and --device");
  return std::nullopt;
}

// The signals are taken by sigwait, not by handlers: blocked before any
// thread starts, so that every thread inherits the mask.
sigset_t BlockEndingSignals() {
  // Blocking also keeps SIGUSR1 from ending the process, its default action. A signal that comes
  // before Serve reaches sigwait stays pending and is taken there; several SIGUSR1 pending
  // together count as one.
  sigset_t sigs;
  sigemptyset(&sigs);
  sigaddset(&sigs, SIGTERM);
  sigaddset(&sigs, SIGINT);
  sigaddset(&sigs, SIGUSR1);
  sigaddset(&sigs, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
  return sigs;
}

// The line the stand-in serves: its descriptor, and for a pty the slave
// end held open.
struct Line {
  int Fd = -1;
  // Stays -1 for a device, which is how main knows that there is nothing to close.
  int HeldSlave = -1;
};

bool OpenPty(Line& line) {
  char name[256] = {};
  if (openpty(&line.Fd, &line.HeldSlave, name, nullptr, nullptr) != 0) {
    std::fprintf(stderr, "lumora-ctlsim: cannot open a pty: %s\n", std::strerror(errno));
    return false;
  }
  // Raw before anyone opens the slave, so that nothing is echoed or
  // translated. Keeping the slave open ourselves means the master does
  // not fail while the program under test has it closed.
  SetRaw9600(line.HeldSlave);
  // The runner's thread also keeps the clock, so it must not hang in a write when the pty is full;
  // it gets EAGAIN instead and keeps the bytes for later. The flags are read first so that the
  // others survive.
  fcntl(line.Fd, F_SETFL, fcntl(line.Fd, F_GETFL) | O_NONBLOCK);
  fcntl(line.Fd, F_SETFD, FD_CLOEXEC);
  fcntl(line.HeldSlave, F_SETFD, FD_CLOEXEC);
  // Announced last, when the slave is already raw. The flush matters because CtlsimProcess::Launch
  // waits for this line on a pipe.
  std::printf("pty %s\n", name);
  std::fflush(stdout);
  return true;
}

bool OpenDevice(const std::string& device, Line& line) {
  // O_NOCTTY keeps the device from becoming our controlling terminal, so a hangup on it does not
  // signal us. O_NONBLOCK keeps open from waiting for carrier and later reads and writes from
  // blocking the runner.
  line.Fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line.Fd < 0) {
    std::fprintf(stderr, "lumora-ctlsim: cannot open %s: %s\n", device.c_str(), std::strerror(errno));
    return false;
  }
  // An advisory lock: it keeps out programs that also ask for it, such as a second lumora-ctlsim,
  // and lasts until the descriptor is closed. LOCK_NB makes a taken device an immediate error
  // instead of a wait.
  if (flock(line.Fd, LOCK_EX | LOCK_NB) != 0) {
    std::fprintf(stderr, "lumora-ctlsim: %s is in use by another program\n", device.c_str());
    return false;
  }
  // TIOCEXCL makes later opens by ordinary users fail, which covers programs that do not use
  // flock. A path that is not a terminal is served without these settings.
  if (isatty(line.Fd)) {
    ioctl(line.Fd, TIOCEXCL);
    SetRaw9600(line.Fd);
  }
  std::printf("device %s\n", device.c_str());
  std::fflush(stdout);
  return true;
}

// Runs the controller on the line until SIGTERM, SIGINT or SIGHUP; SIGUSR1
// writes the state meanwhile.
bool Serve(const Options& o, const Line& line, std::FILE* log, const sigset_t& sigs) {
  // The simulation takes its start time in this constructor, so a tape delay counts from here and
  // not from Start.
  lumora::ControllerSimRunner runner(o.Config, line.Fd, log);
  // Report and UART mode are set before Start because the runner's thread reads both without a
  // lock.
  runner.SetReport(stdout);
  runner.SetUartReads(o.UartReads);
  if (!runner.Start()) {
    std::fprintf(stderr, "lumora-ctlsim: cannot start: %s\n", std::strerror(errno));
    return false;
  }
  for (;;) {
    int sig = 0;
    // sigwait returns an error number instead of setting errno; on failure the wait is simply
    // repeated.
    if (sigwait(&sigs, &sig) != 0) continue;
    if (sig != SIGUSR1) break;
    // The runner takes its mutex for this, so the state is a consistent snapshot although the
    // controller goes on running.
    WriteState(o.StatePath, runner.StateJson());
  }
  // Stop joins both threads and writes out all queued lines. The final state therefore covers
  // everything the controller did and comes after the last stored-show report on standard output.
  runner.Stop();
  WriteState(o.StatePath, runner.StateJson());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // An empty result means go on; otherwise it holds the exit status, 0 after --help or --version
  // and 2 for bad input.
  if (const std::optional<int> end = ParseArguments(argc, argv, options)) return *end;
  const sigset_t sigs = BlockEndingSignals();
  // Taken before the line is announced, so that whoever waits for that
  // line measures with the processors awake from the first byte.
  std::optional<lumora::CpuWakeLatencyRequest> awake;
  // Held by main's own variable, so the request lasts through the whole of Serve.
  if (options.KeepCpusAwake) awake.emplace(0);

  Line line;
  // Opened before the log, whose mode "w" empties the file: a second instance turned away by the
  // device lock leaves the first one's log as it was.
  if (!(options.UsePty ? OpenPty(line) : OpenDevice(options.Device, line))) return 1;
  std::FILE* log = nullptr;
  if (!options.LogPath.empty()) {
    log = std::fopen(options.LogPath.c_str(), "w");
    if (log == nullptr) {
      std::fprintf(stderr, "lumora-ctlsim: cannot write %s: %s\n", options.LogPath.c_str(), std::strerror(errno));
      return 1;
    }
  }

  // The runner is local to Serve and its threads have ended by now, so the log and the descriptors
  // can be closed without anyone still using them.
  const bool served = Serve(options, line, log, sigs);
  if (log != nullptr) std::fclose(log);
  if (line.HeldSlave >= 0) close(line.HeldSlave);
  close(line.Fd);
  return served ? 0 : 1;
}
