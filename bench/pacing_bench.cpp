// How close to its cue's moment each command's CR reaches the controller,
// when a show is paced out by the Play-mode dispatch: over the serial line
// to lumora-ctlsim on a pty, and through the simulated VEXIO card to a
// lumora-ctlsim in this process. The show clock is liblmrtime's counter in
// both runs; a command's lateness is the time its CR arrived (as the
// stand-in logged it) less the moment the counter reached its cue's time.
// The dispatch is the program's own: the playback engine's display tick
// every 200 ms, with its 3 s look-ahead and paced filler, in Play mode on
// the internal clock.
//
//   pacing_bench [--cues N] [--seconds S] [--only serial|card] [--load N]
//                [--load-procs N] [--serial-device-paces] [--cpus-may-sleep]
//
// --load N keeps N more threads busy spinning for the whole run, to see
// the figures with every core taken; --load-procs N does the same with N
// separate processes. Busy threads of one process share its scheduling
// group and leave the kernel's own workers room that busy processes do
// not, so only the processes show how a pty's delivery is held up.
//
// Each transport's rows stand side by side: when the CR left the program
// (the serial writer handed it to the pty), when the stand-in read it, and
// when it arrived by the stand-in's line model. Each row gives the signed
// lateness and the 99th percentile of |CR - moment| against the goal of
// 0.6 ms. On the serial line one more row gives how long the kernel alone
// takes to pass a byte through a pty to a reader, measured without the
// program at the same rate (one byte per slot, both threads as the
// program's and the stand-in's).
//
// On the serial line the stand-in keeps the processors out of their sleep
// states (lumora-ctlsim --keep-cpus-awake, where the system permits), as
// does this program while the pty alone is measured: otherwise each byte
// waits for an idle processor to wake, once for the kernel's worker that
// passes a pty's bytes on and once for the reader, which on an idle
// machine (a virtual one above all, whose halted processors the host
// must wake) puts tenths of a millisecond to milliseconds between the
// program's write and the stand-in's reading. --cpus-may-sleep measures
// without, to see that delay.
//
// --serial-device-paces writes to the serial line as to a UART (all that
// is queued at once, the device's clock placing the bytes), with the
// stand-in reading the pty at 960 bytes a second as a UART would receive
// them (lumora-ctlsim --uart): the CR timing on a real serial port.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <pty.h>
#include <sched.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/real_time.h"
#include "bench/busy_load.h"
#include "bench/pacing_run.h"
#include "bench/timed_run.h"
#include "controller/card_transport.h"
#include "controller/serial_transport.h"
#include "devices/ctlsim_card_link.h"
#include "devices/ctlsim_process.h"
#include "devices/simulated_vexio_card.h"
#include "lmrtime/lmrtime.h"
#include "platform/portio.h"
#include "platform/serial_port.h"
#include "playback/clock_counter.h"
#include "playback/playback_core.h"
#include "shell/transport_selection.h"

namespace lumora {
namespace {

constexpr std::uint16_t CardBase = 0x370;

struct Options {
  int cues = 240;
  int seconds = 60;
  std::string only;
  int load = 0;
  int loadProcs = 0;
  bool serialDevicePaces = false;
  bool cpusMaySleep = false;
};

using bench::BusyProcesses;
using BusyLoad = bench::BusyThreads;

class NoMessages final : public MessageBoxService {
 public:
  MsgAnswer ShowMessage(MsgKind, MsgButtons, const std::string& text) override {
    std::printf("message: %s\n", text.c_str());
    return MsgAnswer::Ok;
  }
};

// Play mode on the internal clock, which LmrtimePacingClock started from 0:
// the engine's display tick every 200 ms until every cue is queued, then
// the queue drains.
bool RunEngineDispatch(ControllerLink& link, TransmitDrain& drain, bool vexio, const std::vector<CueRecord>& show,
                       int count) {
  CueTable table;
  for (int i = 0; i <= count; ++i) table[static_cast<std::size_t>(i)] = show[static_cast<std::size_t>(i)];
  table.SetCueCount(static_cast<std::uint16_t>(count));
  HardwareIdentity hardware;
  Settings settings;
  LmrtimeCounter counter;
  NoMessages messages;
  PlaybackCore playback(table, link, hardware, settings, counter, messages, UiLanguage::English);
  PlaybackEngine& engine = playback.Engine();
  engine.AttachTransport(&drain, vexio);
  engine.SetModeButtonsEnabled(true);
  engine.SelectClockSource(ClockSourceTcInt);
  engine.BtnPlayClick(Sender::Program);
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  while (engine.SendIndex() < count) {
    engine.DispTimerTimer();
    next.tv_nsec += 200'000'000;
    if (next.tv_nsec >= 1'000'000'000) {
      next.tv_nsec -= 1'000'000'000;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
  return drain.WaitTransmitEmpty(10000);
}

double Ms(std::int64_t us) { return static_cast<double>(us) / 1000.0; }

std::int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// The commands as the serial writer hands them to the device: the text
// since the last CR and the moment of the write that held the CR. Fixed
// storage, as the writer's thread must not allocate.
class HandedCrs {
 public:
  static void Observe(void* self, std::int64_t ns, const std::uint8_t* bytes, std::size_t count) {
    static_cast<HandedCrs*>(self)->Take(ns, bytes, count);
  }
  std::vector<LoggedCr> Log() const {
    std::vector<LoggedCr> out;
    for (std::size_t i = 0; i < used_; ++i) {
      if (entries_[i].Text[0] != '\0') out.push_back({entries_[i].Ns / 1000, entries_[i].Text});
    }
    return out;
  }

 private:
  struct Entry {
    std::int64_t Ns;
    char Text[40];
  };
  void Take(std::int64_t ns, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t b = bytes[i];
      if (b == 0) continue;
      if (b != '\r') {
        if (len_ + 1 < sizeof current_) current_[len_++] = static_cast<char>(b);
        continue;
      }
      current_[len_] = '\0';
      if (used_ < entries_.size()) {
        Entry& e = entries_[used_++];
        e.Ns = ns;
        std::memcpy(e.Text, current_, len_ + 1);
      }
      len_ = 0;
    }
  }
  std::vector<Entry> entries_ = std::vector<Entry>(100000);
  std::size_t used_ = 0;
  char current_[40] = {};
  std::size_t len_ = 0;
};

// One byte per 9600-baud slot through a fresh pty for the given seconds:
// the delay from each write to its reading, in microseconds.
std::vector<std::int64_t> PtyDelays(int seconds) {
  std::vector<std::int64_t> out;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return out;
  for (int fd : {master, slave}) {
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
  }
  const std::size_t n = static_cast<std::size_t>(seconds) * 960;
  std::vector<std::int64_t> wrote(n), read(n);
  std::thread reader([&] {
    TryRealTimePriority(5);
    std::size_t got = 0;
    std::uint8_t buf[512];
    while (got < n) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      ssize_t r = ::read(master, buf, sizeof buf);
      const std::int64_t at = NowNs();
      for (ssize_t i = 0; i < r && got < n; ++i) read[got++] = at;
    }
  });
  std::thread writer([&] {
    TryRealTimePriority(10);
    const std::int64_t start = NowNs() + 10'000'000;
    for (std::size_t k = 0; k < n; ++k) {
      const std::int64_t at = start + static_cast<std::int64_t>(k * 1'000'000'000ULL / 960);
      timespec ts{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
      const std::uint8_t zero = 0;
      wrote[k] = NowNs();
      if (::write(slave, &zero, 1) != 1) break;
    }
  });
  writer.join();
  reader.join();
  ::close(master);
  ::close(slave);
  for (std::size_t k = 0; k < n; ++k) {
    if (read[k] != 0) out.push_back((read[k] - wrote[k]) / 1000);
  }
  return out;
}

constexpr double GoalMs = 0.6;

// The machine is shared: its load tells how idle "idle" was.
void PrintLoad(const char* when) { std::printf("load average %s: %s\n", when, LoadAverages().c_str()); }

void Report(const char* name, const Lateness& late, int cues) {
  if (!late.Mismatch.empty()) std::printf("%s: MISMATCH: %s\n", name, late.Mismatch.c_str());
  if (late.Us.empty()) {
    std::printf("%s: no commands measured\n", name);
    return;
  }
  std::vector<std::int64_t> v = late.Us;
  std::sort(v.begin(), v.end());
  std::vector<std::int64_t> off;
  for (std::int64_t x : v) off.push_back(x < 0 ? -x : x);
  std::sort(off.begin(), off.end());
  auto at = [](const std::vector<std::int64_t>& s, double q) {
    return s[static_cast<std::size_t>(q * static_cast<double>(s.size() - 1) + 0.5)];
  };
  const double p99 = Ms(at(off, 0.99));
  std::printf(
      "%-34s cues %4d  commands %4zu  lateness ms: median %6.2f  min %6.2f  max %6.2f  |CR-moment| p99 %6.2f "
      "(goal %.1f: %s)\n",
      name, cues, v.size(), Ms(at(v, 0.5)), Ms(v.front()), Ms(v.back()), p99, GoalMs, p99 <= GoalMs ? "met" : "missed");
}

// The log with each command at the moment the stand-in read its CR.
std::vector<LoggedCr> AsRead(std::vector<LoggedCr> log) {
  for (LoggedCr& e : log) e.Us = e.ReadUs;
  return log;
}

std::string LogPath(const char* name) { return "/tmp/lumora_pacing_" + std::to_string(getpid()) + "_" + name + ".log"; }

// Cues start four seconds into the clock, after the state that Play start
// sends has left, so that the first ones are queued with their full
// filler, and spread over the given seconds.
std::vector<CueRecord> Show(const Options& o) { return MakePacingShow(o.cues, 80, o.seconds * 20, 20260101, false); }

bool RunSerial(const Options& o) {
  std::string log = LogPath("serial");
  CtlsimProcess sim;
  std::vector<std::string> simArgs{"--log", log};
  if (o.serialDevicePaces) simArgs.push_back("--uart");
  if (!o.cpusMaySleep) simArgs.push_back("--keep-cpus-awake");
  if (!sim.Start(CtlsimBesideThisProgram(), simArgs, 10000)) {
    std::printf("serial: %s\n", sim.error().c_str());
    return false;
  }
  const bool awake = ProcessHasOpen(sim.pid(), CpuWakeLatencyRequest::Device);
  SerialPort port;
  port.SetPacingChoice(o.serialDevicePaces ? SerialPacingChoice::Device : SerialPacingChoice::Program);
  if (!port.Open(sim.ptyPath())) {
    std::printf("serial: cannot open %s: %s\n", sim.ptyPath().c_str(), port.ErrorText().c_str());
    return false;
  }
  HandedCrs handed;
  port.SetWriteObserver(&HandedCrs::Observe, &handed);
  SerialTransport transport(port);
  ControllerLink link;
  link.ProjectorsActive = true;
  link.Transport = &transport;

  // The counter moves only with a card port set; the empty bus stands in
  // for the card.
  SelectPortIo(PortIoSettings{});
  INITLMRTIME(1);
  SETVEXIOADR(CardBase);
  MAKE10MSTIMER();
  LmrtimePacingClock clock;
  if (!clock.Start()) {
    std::printf("serial: the LMRTIME clock does not run\n");
    return false;
  }
  auto show = Show(o);
  auto expected = ExpectedCommands(show, o.cues);
  bool drained = RunEngineDispatch(link, transport, false, show, o.cues);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::printf("serial: writer thread at %s\n",
              port.WriterRealTime() ? "real-time priority" : "normal priority");
  std::printf("serial: processors %s\n", awake             ? "kept awake by the stand-in"
                                         : o.cpusMaySleep ? "free to sleep (--cpus-may-sleep)"
                                                          : "free to sleep (the system refused to keep them awake)");
  KILLLMRTIME();
  port.Close();
  sim.Stop();
  if (!drained) std::printf("serial: the queue did not drain\n");
  const std::vector<LoggedCr> logged = ReadCtlsimLog(log);
  if (o.serialDevicePaces) {
    // The writer hands the bytes over ahead of their slots: only the
    // stand-in tells when a CR went.
    Report("serial, the device paces, read by the stand-in", MeasureLateness(AsRead(logged), show, expected, clock),
           o.cues);
    Report("serial, the device paces, by the line model", MeasureLateness(logged, show, expected, clock), o.cues);
  } else {
    Report("serial, handed to the pty", MeasureLateness(handed.Log(), show, expected, clock), o.cues);
    Report("serial, read by the stand-in", MeasureLateness(AsRead(logged), show, expected, clock), o.cues);
    Report("serial, by the line model", MeasureLateness(logged, show, expected, clock), o.cues);
  }
  std::remove(log.c_str());
  std::optional<CpuWakeLatencyRequest> ptyAwake;
  if (awake) ptyAwake.emplace(0);
  std::vector<std::int64_t> pty = PtyDelays(5);
  ptyAwake.reset();
  if (!pty.empty()) {
    std::sort(pty.begin(), pty.end());
    std::printf("pty alone, one byte per slot for 5 s: delay to the reader ms: median %6.2f  p99 %6.2f  max %6.2f\n",
                Ms(pty[pty.size() / 2]), Ms(pty[(pty.size() - 1) * 99 / 100]), Ms(pty.back()));
  }
  return true;
}

bool RunCard(const Options& o) {
  std::string log = LogPath("card");
  std::FILE* logFile = std::fopen(log.c_str(), "w");
  auto runner = std::make_shared<ControllerSimRunner>(CtlsimConfig{}, -1, logFile);
  runner->Start();
  SetInternalCardController(std::make_shared<CtlsimCardLink>(runner));
  PortIoSettings io;
  io.backend = PortIoBackend::Simulated;
  io.card.address = CardBase;
  io.card.controller = "internal";
  UseSimulatedVexioCard();
  SelectPortIo(io);
  std::uint16_t number = ReadVexioCardNumber(ProcessPortBus(), 0);
  if (number == NoVexioCard || !LoadVexioDriver(ProcessPortBus(), 0, DefaultVexioDriverPath(), 1000)) {
    std::printf("card: the simulated card did not start (number %u, driver %s)\n", number,
                DefaultVexioDriverPath().c_str());
    return false;
  }
  INITLMRTIME(1);
  SETVEXIOADR(CardBase);
  MAKE10MSTIMER();
  LmrtimePacingClock clock;
  if (!clock.Start()) {
    std::printf("card: the LMRTIME clock does not run\n");
    return false;
  }
  CardTransport transport;
  ControllerLink link;
  link.ProjectorsActive = true;
  link.Transport = &transport;
  auto show = Show(o);
  auto expected = ExpectedCommands(show, o.cues);
  bool drained = RunEngineDispatch(link, transport, true, show, o.cues);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  KILLLMRTIME();
  SelectPortIo(PortIoSettings{});
  SetInternalCardController(nullptr);
  runner->Stop();
  std::fclose(logFile);
  if (!drained) std::printf("card: the ring did not drain\n");
  const std::vector<LoggedCr> logged = ReadCtlsimLog(log);
  Report("card, read by the stand-in", MeasureLateness(AsRead(logged), show, expected, clock), o.cues);
  Report("card, by the line model", MeasureLateness(logged, show, expected, clock), o.cues);
  std::remove(log.c_str());
  return true;
}

}  // namespace
}  // namespace lumora

int main(int argc, char** argv) {
  lumora::Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--cues" && i + 1 < argc) {
      o.cues = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--seconds" && i + 1 < argc) {
      o.seconds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--only" && i + 1 < argc) {
      o.only = argv[++i];
    } else if (a == "--serial-device-paces") {
      o.serialDevicePaces = true;
    } else if (a == "--cpus-may-sleep") {
      o.cpusMaySleep = true;
    } else if (a == "--load" && i + 1 < argc) {
      o.load = std::max(0, std::atoi(argv[++i]));
    } else if (a == "--load-procs" && i + 1 < argc) {
      o.loadProcs = std::max(0, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr,
                   "usage: pacing_bench [--cues N] [--seconds S] [--only serial|card] [--load N] [--load-procs N] "
                   "[--serial-device-paces] [--cpus-may-sleep]\n");
      return 2;
    }
  }
  std::printf(
      "pacing: %d cues over %d s, the engine's dispatch every 200 ms, 3 s look-ahead, %d busy threads, %d busy "
      "processes\n",
      o.cues, o.seconds, o.load, o.loadProcs);
  lumora::PrintLoad("before");
  // The processes first, so that no thread of this one is running when
  // they are forked.
  lumora::BusyProcesses procs(o.loadProcs);
  lumora::BusyLoad load(o.load);
  bool ok = true;
  if (o.only.empty() || o.only == "serial") ok = lumora::RunSerial(o) && ok;
  if (o.only.empty() || o.only == "card") ok = lumora::RunCard(o) && ok;
  lumora::PrintLoad("after");
  return ok ? 0 : 1;
}
