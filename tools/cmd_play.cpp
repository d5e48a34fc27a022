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

#include "base/settings_dir.h"
#include "controller/line_watch.h"
#include "controller/serial_transport.h"
#include "lmrtime/lmrtime.h"
#include "platform/locale_language.h"
#include "platform/plain_ini.h"
#include "platform/termination_signals.h"
#include "playback/clock_counter.h"
#include "playback/playback_core.h"
#include "shell/transport_selection.h"
#include "shell/ui_texts.h"
#include "show/charset.h"
#include "show/config.h"
#include "show/grid_text.h"
#include "show/show_file.h"
#include "show/show_time.h"
#include "tools/play_ltc.h"
#include "tools/subcommand.h"

namespace lumora::tool {
namespace {

constexpr const char* Usage =
    "Usage: lmrtool play SHOW.LMR [--port DEVICE | --card | --controller none] [--clock int|ext|ltc]\n"
    "                             [--from TIME] [--loop]\n"
    "                             [--ltc-device DEV] [--ltc-offset TC] [--ltc-fps N]\n"
    "Plays a show against the show controller without a window: switches the\n"
    "projectors active at the starting line, enters Play and sends every cue\n"
    "at its time, with the same paced sending as lmr32. After the last cue it\n"
    "releases the controller and ends.\n"
    "  --port DEVICE  a serial device (tty or pty), 9600 8N1, locked\n"
    "  --card         the VEXIO card as lumora.ini and LUMORA.CFG set it up\n"
    "                 (without either: the link lmr32 would choose)\n"
    "  --controller none  a rehearsal without a controller (as lumora.ini\n"
    "                 [Ports] Controller=none): the commands are counted,\n"
    "                 dropped, and their number said at the end\n"
    "  --clock int    the program's own clock from --from (the default)\n"
    "  --clock ext    follow the controller's time code; Play starts and\n"
    "                 stops with it\n"
    "  --clock ltc    follow LTC timecode on a sound input; Play starts and\n"
    "                 stops with it (--clock ext does so too when lumora.ini\n"
    "                 [Timecode] has Input=ltc)\n"
    "  --ltc-device DEV  pulse[:SOURCE], alsa:DEVICE or file:PATH\n"
    "  --ltc-offset TC   the LTC time that is show time 0:00.00, HH:MM:SS:FF\n"
    "  --ltc-fps N       auto, 24, 25, 29.97df or 30\n"
    "                 (defaults: lumora.ini [Timecode])\n"
    "  --from TIME    where the internal clock starts: M:SS.hh or SSSSS.hh\n"
    "                 (default 0)\n"
    "  --loop         start again from --from after the last cue, until ended\n"
    "At a wait mark (internal clock) it waits for Enter on standard input; when\n"
    "standard input is no terminal and at its end, it goes on at once.\n"
    "A HOME cue under the internal clock sets the clock back to 0 and starts\n"
    "the show again, so such a show ends only when it is stopped.\n"
    "SIGINT and SIGTERM end it cleanly: queue flushed, controller released.\n"
    "When the line to the controller goes away (the device pulled, the far end\n"
    "ended) it says why on standard error and ends.\n"
    "Exit status: 0 done, 1 the line to the controller was lost, 2 bad\n"
    "arguments, show file or port.\n";

// Exit statuses.
constexpr int Done = 0;
constexpr int LineGone = 1;
constexpr int BadInput = 2;

int Fail(UiLanguage lang, const std::string& de, const std::string& en, const std::string& nl) {
  std::cerr << "lmrtool play: " << PickText(lang, de.c_str(), en.c_str(), nl.c_str()) << "\n";
  return BadInput;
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

// Without a grid, Sync in Edit mode replays the show up to the first cue
// at or after the starting time (--from), as if the cursor stood there.
class FromRow final : public NoPlaybackPeers {
 public:
  FromRow(const CueTable& table, ShowTime from) : table_(table), from_(from) {}
  std::uint16_t GridRow() override {
    std::uint16_t r = 0;
    while (r < table_.CueCount() && table_[r].Time < from_) ++r;
    return r;
  }

 private:
  const CueTable& table_;
  ShowTime from_;
};

struct PlayOptions {
  std::string show;
  std::string port;
  bool card = false;
  bool noController = false;
  bool external = false;
  std::string from;
  ShowTime start = 0;  // from, read
  bool loop = false;
  PlayLtcOptions ltc;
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
    // A jump back (a HOME cue under the own clock, a tape rewound) passes
    // the cues from there again.
    if (shown < passed_) passed_ = shown;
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

// The command line into options; Done, or BadInput after the message.
int ParseArguments(const std::vector<std::string>& args, UiLanguage lang, PlayOptions& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    if (a == "--port") {
      const std::string* v = value();
      if (!v) return Fail(lang, "--port braucht ein Gerät", "--port needs a device", "--port heeft een apparaat nodig");
      o.port = *v;
    } else if (a == "--card") {
      o.card = true;
    } else if (a == "--controller") {
      const std::string* v = value();
      if (!v || *v != "none") {
        return Fail(lang, "--controller nimmt none", "--controller takes none", "--controller neemt none");
      }
      o.noController = true;
    } else if (a == "--clock") {
      const std::string* v = value();
      if (!v || (*v != "int" && *v != "ext" && *v != "ltc")) {
        return Fail(lang, "--clock nimmt int, ext oder ltc", "--clock takes int, ext or ltc",
                    "--clock neemt int, ext of ltc");
      }
      o.external = *v != "int";
      o.ltc.Wanted = *v == "ltc";
    } else if (a == "--from") {
      const std::string* v = value();
      if (!v) return Fail(lang, "--from braucht eine Zeit", "--from needs a time", "--from heeft een tijd nodig");
      o.from = *v;
    } else if (a == "--loop") {
      o.loop = true;
    } else if (const int taken = TakePlayLtcOption(args, i, o.ltc); taken != 0) {
      if (taken < 0) return Fail(lang, a + " braucht einen Wert", a + " needs a value", a + " heeft een waarde nodig");
    } else if (a.size() > 1 && a[0] == '-') {
      return Fail(lang, "unbekannte Option '" + a + "'", "unknown option '" + a + "'", "onbekende optie '" + a + "'");
    } else if (o.show.empty()) {
      o.show = a;
    } else {
      return Fail(lang, "nur eine Show-Datei", "only one show file", "slechts een showbestand");
    }
  }
  if (o.show.empty()) {
    return Fail(lang,
                "Aufruf: lmrtool play SHOW.LMR [--port GERÄT | --card | --controller none] [--clock int|ext|ltc] "
                "[--from ZEIT] [--loop]",
                "usage: lmrtool play SHOW.LMR [--port DEVICE | --card | --controller none] [--clock int|ext|ltc] "
                "[--from TIME] [--loop]",
                "gebruik: lmrtool play SHOW.LMR [--port APPARAAT | --card | --controller none] [--clock int|ext|ltc] "
                "[--from TIJD] [--loop]");
  }
  if ((!o.port.empty()) + o.card + o.noController > 1) {
    return Fail(lang, "--port, --card und --controller none schließen sich aus",
                "--port, --card and --controller none exclude each other",
                "--port, --card en --controller none sluiten elkaar uit");
  }
  if (!o.from.empty()) {
    std::optional<ShowTime> t = ParseStartTime(o.from);
    if (!t) {
      return Fail(lang, "--from: keine Zeit: " + o.from, "--from: not a time: " + o.from,
                  "--from: geen tijd: " + o.from);
    }
    o.start = *t;
  }
  return Done;
}

// The show file into the table; Done, or BadInput after the message.
int LoadShow(const std::string& show, UiLanguage lang, CueTable& table) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(show, ec)) {
    return Fail(lang, "Datei " + show + " nicht gefunden", "file " + show + " not found",
                "bestand " + show + " niet gevonden");
  }
  ShowDocument doc;
  if (!LoadFile(doc, table, show)) {
    std::cerr << "lmrtool play: " << show << ": " << NoShowFileText << "\n";
    return BadInput;
  }
  return Done;
}

// The link of this run: the device of --port, or the one lmr32's start-up
// would choose (the card with --card). Closed again by Close.
class PlayLink {
 public:
  PlayLink(Settings& settings, UiLanguage lang, MessageBoxService& messages)
      : settings_(settings),
        lang_(lang),
        messages_(messages),
        chosen_{settings.VexioActive, settings.VexioAddressIndex, settings.ComPort} {}

  // Done, or BadInput after the message.
  int Open(const PlayOptions& o) {
    if (!o.port.empty()) {
      ownPort_.SetPacingChoice(ReadSerialPortPaths().Pacing);
      if (!ownPort_.Open(o.port)) {
        return Fail(lang_, o.port + " lässt sich nicht öffnen: " + ownPort_.ErrorText(),
                    "cannot open " + o.port + ": " + ownPort_.ErrorText(),
                    o.port + " kan niet geopend worden: " + ownPort_.ErrorText());
      }
      ownSerial_ = std::make_unique<SerialTransport>(ownPort_);
      link_.Transport = ownSerial_.get();
      drain_ = ownSerial_.get();
      name_ = o.port;
    } else {
      if (o.card) chosen_.VexioActive = true;
      SerialPortPaths ports = ReadSerialPortPaths();
      ports.NoController = ports.NoController || o.noController;
      env_ = std::make_unique<TransportEnvironment>(
          TransportEnvironment{messages_, lang_, ProcessPortBus(), ports, DefaultVexioDriverPath(), {}});
      // Without a controller the card's ports are never used.
      PortIoStatus bus = ports.NoController ? PortIoStatus{} : EnsurePortIo();
      if (!bus.ok()) messages_.ShowMessage(MsgKind::Error, MsgButtons::Ok, PortIoErrorText(bus, lang_));
      const bool available = SelectPort(chosen_, hardware_, *env_, connection_);
      if (!available || (o.card && !chosen_.VexioActive)) {
        CloseTransport(chosen_, *env_, connection_);
        return Fail(lang_, "keine Verbindung zum Steuergerät", "no link to the show controller",
                    "geen verbinding met de besturing");
      }
      link_.Transport = connection_.Transport;
      drain_ = connection_.Drain;
      vexio_ = chosen_.VexioActive;
      name_ = connection_.Counting ? "none" : vexio_ ? "VEXIO" : connection_.Comm.Path();
    }
    settings_.VexioActive = vexio_;
    return Done;
  }
  void Close() {
    if (env_) {
      CloseTransport(chosen_, *env_, connection_);
    } else {
      ownPort_.Close();
    }
    link_.Transport = nullptr;
  }

  ControllerLink& Link() { return link_; }
  TransmitDrain* Drain() const { return drain_; }
  // The rehearsal's link when there is no controller; null otherwise.
  const CountingTransport* Counting() const { return connection_.Counting.get(); }
  bool Vexio() const { return vexio_; }
  HardwareIdentity& Hardware() { return hardware_; }
  // The device as the user named it, for the message of a lost line.
  const std::string& Name() const { return name_; }

 private:
  Settings& settings_;
  UiLanguage lang_;
  MessageBoxService& messages_;
  SerialPort ownPort_;
  std::unique_ptr<SerialTransport> ownSerial_;
  std::unique_ptr<TransportEnvironment> env_;
  ControllerConnection connection_;
  TransportSettings chosen_;
  HardwareIdentity hardware_;
  ControllerLink link_;
  TransmitDrain* drain_ = nullptr;
  bool vexio_ = false;
  std::string name_;
};

// A run without anyone to ask ends when its line goes: the first loss is
// kept for the message at the end.
class LossKept final : public LineEvents {
 public:
  void LineLost(const LinkLoss& loss) override {
    if (!loss_) loss_ = loss;
  }
  void LineBack(const std::string&) override {}
  const std::optional<LinkLoss>& Loss() const { return loss_; }

 private:
  std::optional<LinkLoss> loss_;
};

enum class RunEnd { Passed, Stopped, LineLost };

// The engine's loop, one display tick each 200 ms, until the show has
// passed (and --loop is not given), a signal ends it or the line is lost.
class ShowRun {
 public:
  ShowRun(PlaybackEngine& engine, const CueTable& table, const PlayOptions& o, PlayLink& link, const Settings& settings,
          PlayLtc& ltc)
      : engine_(engine),
        table_(table),
        o_(o),
        link_(link),
        report_(table, settings),
        noReopen_(link.Name()),
        watch_(link.Link(), noReopen_, lost_),
        ltc_(ltc) {}

  // Sync at the starting row, then Play on the own clock (the time code
  // starts Play itself).
  void Start() {
    if (!o_.external) engine_.Clock().SetCounter(static_cast<std::int32_t>(CounterOfShowTime(o_.start)));
    engine_.BtnSyncClick();
    if (!o_.external) engine_.BtnPlayClick(Sender::Button);
  }

  RunEnd Loop(int signals) {
    std::int64_t deadline = NowNs() + TickNs;
    for (;;) {
      ltc_.Tick(engine_);
      engine_.DispTimerTimer();
      const bool held = engine_.HeldAtWaitMark();
      report_.Update(engine_, held);
      if (held && stdinAtEnd_) engine_.ContinueAtWaitMark();
      if (LineLost()) return RunEnd::LineLost;
      if (ShowPassed()) {
        if (!o_.loop || table_.CueCount() == 0) return RunEnd::Passed;
        StartAgain();
      }
      if (WaitForNextTick(deadline, signals, held)) return RunEnd::Stopped;
      deadline += TickNs;
      // A tick missed by far (a stopped process) is not made up in a burst.
      if (deadline < NowNs()) deadline = NowNs() + TickNs;
    }
  }

  // What is queued ahead goes first when the run was ended from outside;
  // then the release, on the line before the port closes.
  void End(RunEnd end) {
    report_.End();
    if (end == RunEnd::Stopped) link_.Link().Transport->FlushTransmit();
    engine_.SetProjectorsActive(false);
    if (link_.Drain()) link_.Drain()->WaitTransmitEmpty(TransmitDrainLimitMs);
  }

  // True once the line went (also during the release at the end).
  bool LineLost() {
    watch_.Poll(NowNs() / 1'000'000);
    return lost_.Loss().has_value();
  }
  const std::optional<LinkLoss>& Loss() const { return lost_.Loss(); }

 private:
  static constexpr std::int64_t TickNs = 200'000'000;

  // Every cue shown and sent. A HOME cue under the own clock has set the
  // clock back by then, and the next tick starts the show again: the clock
  // must be past the last cue as well.
  bool ShowPassed() {
    const std::uint16_t count = table_.CueCount();
    if (!engine_.Playing() || engine_.DisplayIndex() < count) return false;
    if (link_.Link().Transport->TransmitQueueCount() != 0) return false;
    return count == 0 || engine_.Clock().Now() > table_[count - 1].Time;
  }

  // --loop: Play is entered anew at the starting time.
  void StartAgain() {
    engine_.BtnEditClick(Sender::Program);
    if (!o_.external) engine_.Clock().SetCounter(static_cast<std::int32_t>(CounterOfShowTime(o_.start)));
    report_.Restart();
    if (!o_.external) engine_.BtnPlayClick(Sender::Button);
  }

  // Until the deadline: the signals, and Enter while a wait mark holds.
  // True when a signal ends the run.
  bool WaitForNextTick(std::int64_t deadline, int signals, bool held) {
    for (;;) {
      const std::int64_t left = deadline - NowNs();
      if (left <= 0) return false;
      pollfd fds[2] = {{signals, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
      const nfds_t n = (held && !stdinAtEnd_) ? 2 : 1;
      timespec ts{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
      const int r = ppoll(fds, signals >= 0 ? n : 0, &ts, nullptr);
      if (r < 0 && errno != EINTR) return false;
      if (r <= 0) continue;
      if (signals >= 0 && (fds[0].revents & POLLIN) && ReadTerminationSignal(signals) != 0) return true;
      if (n == 2 && (fds[1].revents & (POLLIN | POLLHUP))) {
        ReadStandardInput();
        return false;
      }
    }
  }

  void ReadStandardInput() {
    char buf[256];
    const ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
    if (got <= 0) {
      // At its end: a terminal's end (Ctrl-D) or a finished pipe goes on
      // at every wait mark from now on.
      stdinAtEnd_ = true;
      engine_.ContinueAtWaitMark();
    } else if (std::memchr(buf, '\n', static_cast<std::size_t>(got)) != nullptr) {
      engine_.ContinueAtWaitMark();
    }
  }

  PlaybackEngine& engine_;
  const CueTable& table_;
  const PlayOptions& o_;
  PlayLink& link_;
  PlayReport report_;
  LossKept lost_;
  NoReopen noReopen_;
  LineWatch watch_;
  PlayLtc& ltc_;
  bool stdinAtEnd_ = false;
};

int Run(const std::vector<std::string>& args) {
  const UiLanguage lang = UiLanguageFromEnvironment();
  // Before any thread exists (the timer's, the serial writer's), so that
  // they all leave the two signals to the descriptor.
  const int signals = OpenTerminationSignalFd();

  PlayOptions o;
  if (int bad = ParseArguments(args, lang, o)) return bad;
  Settings settings;
  ReadConfig(settings);
  // LTC instead of the controller's time code: chosen here or in lumora.ini.
  PlayLtc ltc;
  std::vector<TimecodeSettingProblem> problems;
  const auto ini = PlainIni::Load(SettingsDir() + "/lumora.ini");
  const TimecodeSettings timecode = ini ? ReadTimecodeSettings(*ini, problems) : TimecodeSettings{};
  for (const auto& p : problems) std::cerr << "lmrtool play: lumora.ini [Timecode] " << p.Key << "=" << p.Value << " ?\n";
  if (o.external && timecode.Input == TimecodeSource::Ltc) o.ltc.Wanted = true;
  if (std::string message; o.ltc.Wanted && !(ltc.Configure(o.ltc, timecode, lang, message) && ltc.Start(lang, message))) {
    return Fail(lang, message, message, message);
  }
  CueTable table;
  if (int bad = LoadShow(o.show, lang, table)) return bad;

  // The clock library first, with the card's address as lmr32 sets it, so
  // that the counter runs whatever the link is.
  INITLMRTIME(1);
  SETCLKON(0);
  SETVEXIOADR(VexioAddressTable[settings.VexioAddressIndex & 7]);
  StderrMessages messages;
  PlayLink link(settings, lang, messages);
  if (int bad = link.Open(o)) {
    KILLLMRTIME();
    return bad;
  }
  MAKE10MSTIMER();

  // This run's clock source; the configuration file is not touched.
  settings.Autoplay = o.external;
  LmrtimeCounter counter;
  FromRow startRow(table, o.start);
  PlaybackCore playback(table, link.Link(), link.Hardware(), settings, counter, messages, lang, startRow);
  PlaybackEngine& engine = playback.Engine();
  engine.AttachTransport(link.Drain(), link.Vexio());
  if (std::string message; !ltc.StartOut(timecode, counter, lang, message)) std::cerr << "lmrtool play: " << message << "\n";
  engine.SetModeButtonsEnabled(true);
  engine.SelectClockSource(o.external ? ClockSourceTcExt : ClockSourceTcInt);

  ShowRun run(engine, table, o, link, settings, ltc);
  run.Start();
  const RunEnd end = run.Loop(signals);
  run.End(end);
  ltc.Stop();
  const bool lost = run.LineLost();
  link.Close();
  if (const CountingTransport* counted = link.Counting()) {
    const std::string n = std::to_string(counted->CommandsDropped());
    std::cerr << "lmrtool play: "
              << PickText(lang, ("ohne Steuergerät: " + n + " Befehle gezählt und verworfen").c_str(),
                          ("no controller: " + n + " commands counted and dropped").c_str(),
                          ("geen besturing: " + n + " opdrachten geteld en weggegooid").c_str())
              << "\n";
  }
  KILLLMRTIME();
  if (lost) {
    std::cerr << "lmrtool play: " << LineLossText(lang, run.Loss()->Device, run.Loss()->Reason) << "\n";
    return LineGone;
  }
  return Done;
}

const Register PlayCommand({"play", "plays a show against the show controller, without a window", Usage, Run});

}  // namespace
}  // namespace lumora::tool
