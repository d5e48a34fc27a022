// lmrtool play: a show without a window. The same engine, dispatch and
// paced sending as lmr32, on a serial line or the VEXIO card, for
// installations that run unattended (a museum loop, a show started by a
// timer). Switches the projectors active at the starting row, plays, and
// ends after the last cue has passed, releasing the controller.
#include <poll.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/serial_transport.h"
#include "lmrtime/lmrtime.h"
#include "platform/locale_language.h"
#include "platform/termination_signals.h"
#include "playback/clock_counter.h"
#include "playback/playback_engine.h"
#include "shell/transport_selection.h"
#include "show/charset.h"
#include "show/config.h"
#include "show/grid_text.h"
#include "show/show_file.h"
#include "tools/subcommand.h"

namespace lumora::tool {
namespace {

constexpr const char* kUsage =
    "Usage: lmrtool play SHOW.LMR [--port DEVICE | --card] [--clock int|ext] [--from TIME] [--loop]\n"
    "Plays a show against the show controller without a window: switches the\n"
    "projectors active at the starting line, enters Play and sends every cue\n"
    "at its time, with the same paced sending as lmr32. After the last cue it\n"
    "releases the controller and ends.\n"
    "  --port DEVICE  a serial device (tty or pty), 9600 8N1, locked\n"
    "  --card         the VEXIO card as lumora.ini and LUMORA.CFG set it up\n"
    "                 (without either: the link lmr32 would choose)\n"
    "  --clock int    the program's own clock from --from (the default)\n"
    "  --clock ext    follow the controller's time code; Play starts and\n"
    "                 stops with it\n"
    "  --from TIME    where the internal clock starts: M:SS.hh or SSSSS.hh\n"
    "                 (default 0)\n"
    "  --loop         start again from --from after the last cue, until ended\n"
    "At a wait mark (internal clock) it waits for Enter on standard input; when\n"
    "standard input is no terminal and at its end, it goes on at once.\n"
    "SIGINT and SIGTERM end it cleanly: queue flushed, controller released.\n"
    "Exit status: 0 done, 2 bad arguments, show file or port.\n";

int Fail(UiLanguage lang, const std::string& de, const std::string& en, const std::string& nl) {
  std::cerr << "lmrtool play: " << PickText(lang, de.c_str(), en.c_str(), nl.c_str()) << "\n";
  return 2;
}

// Nobody may sit at a screen: every message goes to stderr and is answered
// as if the box had been closed.
class StderrMessages final : public MessageBoxService {
 public:
  MsgAnswer ShowMessage(MsgKind, MsgButtons buttons, const std::string& text) override {
    std::string t = text;
    for (char& c : t) {
      if (c == '\r') c = ' ';
    }
    std::cerr << "lmrtool play: " << t << "\n";
    if (buttons == MsgButtons::YesNoCancel) return MsgAnswer::Cancel;
    if (buttons == MsgButtons::YesNo) return MsgAnswer::No;
    return MsgAnswer::Ok;
  }
};

struct PlayOptions {
  std::string show;
  std::string port;
  bool card = false;
  bool external = false;
  std::string from;
  bool loop = false;
};

// A start time as typed on a command line: "M:SS[.hh]" (the minutes form)
// or "SSSSS[.hh]" (the seconds form), whichever the text is; hundredths
// are cut to the 1/20 s step as the grid does. nullopt for anything else
// or beyond 24 hours.
std::optional<ShowTime> ParseStartTime(const std::string& text) {
  auto number = [](std::string_view s, std::int64_t& out) {
    if (s.empty() || s.size() > 7) return false;
    out = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    return true;
  };
  std::string_view s = text;
  std::int64_t hundredths = 0;
  if (auto dot = s.find('.'); dot != std::string_view::npos) {
    std::string_view frac = s.substr(dot + 1);
    if (frac.size() > 2 || !number(frac, hundredths)) return std::nullopt;
    if (frac.size() == 1) hundredths *= 10;
    s = s.substr(0, dot);
  }
  std::int64_t minutes = 0, seconds = 0;
  if (auto colon = s.find(':'); colon != std::string_view::npos) {
    std::string_view sec = s.substr(colon + 1);
    if (!number(s.substr(0, colon), minutes) || sec.size() != 2 || !number(sec, seconds) || seconds > 59) {
      return std::nullopt;
    }
  } else if (!number(s, seconds)) {
    return std::nullopt;
  }
  const std::int64_t t = (minutes * 60 + seconds) * 20 + hundredths / 5;
  if (t > MaxShowTime) return std::nullopt;
  return static_cast<ShowTime>(t);
}

std::int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// A cue's comment as the terminal shows it, without trailing blanks.
std::string CommentUtf8(const CueRecord& cue) {
  std::string c = CommentText(cue);
  while (!c.empty() && (c.back() == ' ' || c.back() == '\0')) c.pop_back();
  return c;
}

// What the run shows: on a terminal one status line, redrawn in place;
// otherwise one line per cue the show passes.
class PlayReport {
 public:
  PlayReport(const CueTable& table, const Settings& settings)
      : table_(table), settings_(settings), terminal_(isatty(STDOUT_FILENO) == 1) {}

  void Update(PlaybackEngine& engine, bool waiting) {
    const std::uint16_t shown = engine.DisplayIndex();
    const std::string clock = FormatTime(engine.Clock().Now(), settings_.TimeFormatSeconds);
    if (!terminal_) {
      for (; passed_ < shown && passed_ < table_.CueCount(); ++passed_) {
        const CueRecord& c = table_[passed_];
        std::printf("%s %4u %s\n", clock.c_str(), static_cast<unsigned>(passed_),
                    std::string(CueTypeNames[c.Type & 15]).c_str());
      }
      std::fflush(stdout);
      return;
    }
    passed_ = shown;
    std::string next;
    if (shown < table_.CueCount()) {
      next = "#" + std::to_string(shown) + " " + CommentUtf8(table_[shown]);
    } else {
      next = "-";
    }
    std::printf("\r%s  %s%s  sent %u\033[K", clock.c_str(), waiting ? "Enter: " : "next ", next.c_str(),
                static_cast<unsigned>(engine.SendIndex()));
    std::fflush(stdout);
  }
  void Restart() { passed_ = 0; }
  void End() {
    if (terminal_) std::printf("\n");
    std::fflush(stdout);
  }

 private:
  const CueTable& table_;
  const Settings& settings_;
  bool terminal_;
  std::uint16_t passed_ = 0;
};

int Run(const std::vector<std::string>& args) {
  const UiLanguage lang = UiLanguageFromEnvironment();
  // Before any thread exists (the timer's, the serial writer's), so that
  // they all leave the two signals to the descriptor.
  const int signals = OpenTerminationSignalFd();

  PlayOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    if (a == "--port") {
      const std::string* v = value();
      if (!v) return Fail(lang, "--port braucht ein Gerät", "--port needs a device", "--port heeft een apparaat nodig");
      o.port = *v;
    } else if (a == "--card") {
      o.card = true;
    } else if (a == "--clock") {
      const std::string* v = value();
      if (!v || (*v != "int" && *v != "ext")) {
        return Fail(lang, "--clock nimmt int oder ext", "--clock takes int or ext", "--clock neemt int of ext");
      }
      o.external = *v == "ext";
    } else if (a == "--from") {
      const std::string* v = value();
      if (!v) return Fail(lang, "--from braucht eine Zeit", "--from needs a time", "--from heeft een tijd nodig");
      o.from = *v;
    } else if (a == "--loop") {
      o.loop = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Fail(lang, "unbekannte Option '" + a + "'", "unknown option '" + a + "'", "onbekende optie '" + a + "'");
    } else if (o.show.empty()) {
      o.show = a;
    } else {
      return Fail(lang, "nur eine Show-Datei", "only one show file", "slechts een showbestand");
    }
  }
  if (o.show.empty()) {
    return Fail(lang, "Aufruf: lmrtool play SHOW.LMR [--port GERÄT | --card] [--clock int|ext] [--from ZEIT] [--loop]",
                "usage: lmrtool play SHOW.LMR [--port DEVICE | --card] [--clock int|ext] [--from TIME] [--loop]",
                "gebruik: lmrtool play SHOW.LMR [--port APPARAAT | --card] [--clock int|ext] [--from TIJD] [--loop]");
  }
  if (!o.port.empty() && o.card) {
    return Fail(lang, "--port und --card schließen sich aus", "--port and --card exclude each other",
                "--port en --card sluiten elkaar uit");
  }

  Settings settings;
  ReadConfig(settings);
  ShowTime from = 0;
  if (!o.from.empty()) {
    std::optional<ShowTime> t = ParseStartTime(o.from);
    if (!t) {
      return Fail(lang, "--from: keine Zeit: " + o.from, "--from: not a time: " + o.from,
                  "--from: geen tijd: " + o.from);
    }
    from = *t;
  }

  std::error_code ec;
  if (!std::filesystem::is_regular_file(o.show, ec)) {
    return Fail(lang, "Datei " + o.show + " nicht gefunden", "file " + o.show + " not found",
                "bestand " + o.show + " niet gevonden");
  }
  CueTable table;
  ShowDocument doc;
  if (!LoadFile(doc, table, o.show)) {
    std::cerr << "lmrtool play: " << o.show << ": " << NoShowFileText << "\n";
    return 2;
  }

  // The clock library first, with the card's address as lmr32 sets it, so
  // that the counter runs whatever the link is.
  INITLMRTIME(1);
  SETCLKON(0);
  SETVEXIOADR(VexioAddressTable[settings.VexioAddressIndex & 7]);

  StderrMessages messages;
  SerialPort ownPort;
  std::unique_ptr<SerialTransport> ownSerial;
  std::unique_ptr<TransportEnvironment> env;
  ControllerConnection connection;
  TransportSettings chosen{settings.VexioActive, settings.VexioAddressIndex, settings.ComPort};
  HardwareIdentity hardware;
  ControllerLink link;
  TransmitDrain* drain = nullptr;
  bool vexio = false;
  if (!o.port.empty()) {
    if (!ownPort.Open(o.port)) {
      KILLLMRTIME();
      return Fail(lang, o.port + " lässt sich nicht öffnen: " + ownPort.ErrorText(),
                  "cannot open " + o.port + ": " + ownPort.ErrorText(),
                  o.port + " kan niet geopend worden: " + ownPort.ErrorText());
    }
    ownSerial = std::make_unique<SerialTransport>(ownPort);
    link.Transport = ownSerial.get();
    drain = ownSerial.get();
  } else {
    if (o.card) chosen.VexioActive = true;
    env = std::make_unique<TransportEnvironment>(
        TransportEnvironment{messages, lang, ProcessPortBus(), ReadSerialPortPaths(), DefaultVexioDriverPath(), {}});
    PortIoStatus bus = EnsurePortIo();
    if (!bus.ok()) messages.ShowMessage(MsgKind::Error, MsgButtons::Ok, PortIoErrorText(bus, lang));
    const bool available = SelectPort(chosen, hardware, *env, connection);
    if (!available || (o.card && !chosen.VexioActive)) {
      CloseTransport(chosen, *env, connection);
      KILLLMRTIME();
      return Fail(lang, "keine Verbindung zum Steuergerät", "no link to the show controller",
                  "geen verbinding met de besturing");
    }
    link.Transport = connection.Transport;
    drain = connection.Drain;
    vexio = chosen.VexioActive;
  }
  settings.VexioActive = vexio;
  MAKE10MSTIMER();

  // This run's clock source; the configuration file is not touched.
  settings.Autoplay = o.external;
  ControllerReplies replies;
  ProjectorModel model;
  LmrtimeCounter counter;
  PlaybackEngine engine(PlaybackContext{table, link, model, replies, hardware, settings, counter, messages, lang});
  engine.AttachTransport(drain, vexio);
  engine.SetModeButtonsEnabled(true);
  engine.SelectClockSource(o.external ? ClockSourceTcExt : ClockSourceTcInt);
  auto startRow = [&] {
    std::uint16_t r = 0;
    while (r < table.CueCount() && table[r].Time < from) ++r;
    return r;
  };
  engine.Hooks().GridRow = startRow;
  if (!o.external) engine.Clock().SetCounter(from * 5);
  engine.BtnSyncClick();
  if (!o.external) engine.BtnPlayClick(Sender::Button);

  PlayReport report(table, settings);
  bool stdinAtEnd = false;
  bool stopped = false;
  constexpr std::int64_t TickNs = 200'000'000;
  std::int64_t deadline = NowNs() + TickNs;
  for (;;) {
    engine.DispTimerTimer();
    const bool held = engine.HeldAtWaitMark();
    report.Update(engine, held);
    if (held && stdinAtEnd) engine.ContinueAtWaitMark();

    const bool passed =
        engine.Playing() && engine.DisplayIndex() >= table.CueCount() && link.Transport->TransmitQueueCount() == 0;
    if (passed) {
      if (!o.loop || table.CueCount() == 0) break;
      // Again from the start: Play is entered anew at the starting time.
      engine.BtnEditClick(Sender::Program);
      if (!o.external) engine.Clock().SetCounter(from * 5);
      report.Restart();
      if (!o.external) engine.BtnPlayClick(Sender::Button);
    }

    // Until the next tick: the signals, and Enter while a wait mark holds.
    for (;;) {
      const std::int64_t left = deadline - NowNs();
      if (left <= 0) break;
      pollfd fds[2] = {{signals, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
      const nfds_t n = (held && !stdinAtEnd) ? 2 : 1;
      timespec ts{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
      const int r = ppoll(fds, signals >= 0 ? n : 0, &ts, nullptr);
      if (r < 0 && errno != EINTR) break;
      if (r <= 0) continue;
      if (signals >= 0 && (fds[0].revents & POLLIN) && ReadTerminationSignal(signals) != 0) {
        stopped = true;
        break;
      }
      if (n == 2 && (fds[1].revents & (POLLIN | POLLHUP))) {
        char buf[256];
        const ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
        if (got <= 0) {
          // At its end: a terminal's end (Ctrl-D) or a finished pipe goes
          // on at every wait mark from now on.
          stdinAtEnd = true;
          engine.ContinueAtWaitMark();
        } else if (std::memchr(buf, '\n', static_cast<std::size_t>(got)) != nullptr) {
          engine.ContinueAtWaitMark();
        }
        break;
      }
    }
    if (stopped) break;
    deadline += TickNs;
    // A tick missed by far (a stopped process) is not made up in a burst.
    if (deadline < NowNs()) deadline = NowNs() + TickNs;
  }

  report.End();
  // Ended from outside: what is queued ahead is dropped before the release.
  if (stopped) link.Transport->FlushTransmit();
  engine.SetProjectorsActive(false);
  // Closing the port drops what is still queued: the release goes out first.
  if (drain) drain->WaitTransmitEmpty(TransmitDrainLimitMs);
  if (env) {
    CloseTransport(chosen, *env, connection);
  } else {
    ownPort.Close();
  }
  link.Transport = nullptr;
  KILLLMRTIME();
  return 0;
}

const Register kPlay({"play", "plays a show against the show controller, without a window", kUsage, Run});

}  // namespace
}  // namespace lumora::tool
