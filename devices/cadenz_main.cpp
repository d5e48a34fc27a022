// lumora-cadenz: plays cadenz AV's part on the session bus. It owns
// net.lumora.cadenzAV with the object /EEI, answers Request("Freq") with
// its sample frequency, prints every poke it receives, and runs a locator
// that it reports to Lumora while it plays.
#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/json_text.h"
#include "platform/dde_dbus.h"

namespace {

const char* const Usage = R"(Usage: lumora-cadenz [options]

Plays cadenz AV's part for Lumora on the session D-Bus: owns the name
net.lumora.cadenzAV (object /EEI, interface net.lumora.Dde), answers
Request("Freq") and prints each poke it receives as one JSON line
  {"ms":MILLISECONDS,"item":"SetTime","text":"00:01:01:700"}
(ms on CLOCK_MONOTONIC; item and text byte by byte, every byte outside
printable ASCII as \u00XX). The first line printed is "ready" once the
name is owned.

  --freq HZ          the sample frequency it reports (default 44100)
  --play FROM        the locator plays from sample FROM: every 100 ms it
                     pokes SetLocPlay into Lumora (net.lumora.AVClient)
                     with the text "P :T", P the position in tens of
                     samples and T the millisecond clock when it was taken
  --loc SAMPLES      pokes SetLoc with SAMPLES once
  --arr-load         pokes ArrLoad once
  --arr-close        pokes ArrClose once
  --poke ITEM TEXT   pokes any item with a text once
  --exit-after MS    ends after MS milliseconds
  --help             this text
  --version          the version of lumora-cadenz

The one-off pokes go out in the order given, after the name is owned.
The locator follows Lumora's pokes: SetTime moves it, Play starts it,
Stop stops it. SIGTERM or SIGINT end it.

Exit status: 0 ended (a signal, --exit-after), 1 no session bus or the
name is owned by another program, 2 bad input on the command line.
)";

const char* const VersionText = "lumora-cadenz (Lumora) " LUMORA_VERSION
                                "\n"
                                "Copyright (C) 2026 The Lumora developers.\n"
                                "There is NO WARRANTY, to the extent permitted by law.\n";

// Seconds and nanoseconds are both cut down to whole milliseconds: 12 s and 345678901 ns give
// 12345. Setting the wall clock doesn't move this time, so differences between two readings stay
// usable for the locator.
std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Takes the whole string or nothing: end == s catches an empty string, *end catches trailing
// characters. An overflowing number comes back from strtoll as the type's extreme value, which the
// bounds used here reject. On failure out keeps its old value.
bool ParseLong(const char* s, long long lo, long long hi, long long& out) {
  char* end = nullptr;
  long long v = std::strtoll(s, &end, 10);
  if (end == s || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// The locator: a position in samples that advances while it plays.
struct Locator {
  long long freq = 44100;
  bool playing = false;
  long long base = 0;  // position at baseMs
  // Read only while playing; base and baseMs form one anchor and must change together.
  std::int64_t baseMs = 0;

  // The position is derived from the anchor at each call rather than counted up, so rounding never
  // accumulates. Multiplying before dividing keeps the fraction: 250 ms at 44100 Hz is 11025
  // samples.
  long long At(std::int64_t ms) const { return playing ? base + (ms - baseMs) * freq / 1000 : base; }
  void MoveTo(long long samples, std::int64_t ms) {
    base = samples;
    baseMs = ms;
  }
  void Play(std::int64_t ms) {
    // Re-anchors at the present moment, otherwise the time spent stopped would count as played. A
    // second Play while playing changes nothing.
    if (!playing) MoveTo(At(ms), ms);
    playing = true;
  }
  void Stop(std::int64_t ms) {
    // The position has to be taken while playing is still true; once it is false, At returns the
    // old base and the distance played is lost.
    MoveTo(At(ms), ms);
    playing = false;
  }
};

// "hh:mm:ss:mmm" as samples; -1 when the text has another form.
long long SetTimeSamples(const std::string& t, long long freq) {
  int h = 0, m = 0, s = 0, ms = 0;
  if (std::sscanf(t.c_str(), "%d:%d:%d:%d", &h, &m, &s, &ms) != 4) return -1;
  // The 60LL makes the whole sum 64-bit. 00:01:01:700 gives 61700 ms, which at 44100 Hz is sample
  // 2720970.
  long long total = ((h * 60LL + m) * 60 + s) * 1000 + ms;
  return total * freq / 1000;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Locator locator;
  // Collected while parsing, since nothing can be poked until the name is owned.
  std::vector<std::pair<QString, QString>> oneOff;
  // Negative means no time limit; 0 is a valid limit.
  long long exitAfter = -1;
  bool play = false;
  QStringList args = QCoreApplication::arguments();
  auto bad = [](const std::string& why) {
    std::fprintf(stderr, "lumora-cadenz: %s\nTry 'lumora-cadenz --help' for more information.\n", why.c_str());
    return 2;
  };
  for (int i = 1; i < args.size(); ++i) {
    const QString a = args[i];
    // Consumes the option's value by advancing i. A missing value becomes an empty string, which
    // each caller rejects.
    auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i].toStdString() : std::string(); };
    long long v = 0;
    if (a == "--help" || a == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    } else if (a == "--version") {
      std::fputs(VersionText, stdout);
      return 0;
    } else if (a == "--freq") {
      std::string s = next();
      if (!ParseLong(s.c_str(), 1, 10000000, v)) return bad("--freq needs a frequency in Hz");
      locator.freq = v;
    } else if (a == "--play") {
      std::string s = next();
      if (!ParseLong(s.c_str(), 0, 100000000000LL, v)) return bad("--play needs a sample position");
      // Sets only the position; the clock half of the anchor follows when playing starts, after
      // the bus is up.
      locator.base = v;
      play = true;
    } else if (a == "--loc") {
      std::string s = next();
      if (s.empty()) return bad("--loc needs a sample position");
      oneOff.emplace_back("SetLoc", QString::fromStdString(s));
    } else if (a == "--arr-load") {
      oneOff.emplace_back("ArrLoad", "");
    } else if (a == "--arr-close") {
      oneOff.emplace_back("ArrClose", "");
    } else if (a == "--poke") {
      std::string item = next();
      // ITEM is already consumed, so i + 1 now points at TEXT. Testing the index instead of the
      // string lets an empty TEXT through.
      if (item.empty() || i + 1 >= args.size()) return bad("--poke needs ITEM and TEXT");
      oneOff.emplace_back(QString::fromStdString(item), args[++i]);
    } else if (a == "--exit-after") {
      std::string s = next();
      // The upper bound, one day, also keeps the value within the int that the timer gets.
      if (!ParseLong(s.c_str(), 0, 86400000, v)) return bad("--exit-after needs milliseconds");
      exitAfter = v;
    } else {
      return bad("unknown argument " + a.toStdString());
    }
  }

  auto poked = [&locator](const std::string& item, const std::string& text) -> lumora::DdeAnswer {
    // One reading serves both the printed line and the locator, so the output shows the exact
    // moment a move, start or stop took effect.
    const std::int64_t now = NowMs();
    std::printf("{\"ms\":%lld,\"item\":%s,\"text\":%s}\n", static_cast<long long>(now),
                lumora::JsonString(item).c_str(), lumora::JsonString(text).c_str());
    // Stdout into a pipe is block-buffered, so without the flush a reader would see pokes late.
    std::fflush(stdout);
    if (item == "SetTime") {
      long long s = SetTimeSamples(text, locator.freq);
      if (s < 0) return {lumora::DdeBadValueError, "SetTime takes hh:mm:ss:mmm", {}};
      // Leaves playing as it is: a running locator carries on from the new position.
      locator.MoveTo(s, now);
    } else if (item == "Play") {
      locator.Play(now);
    } else if (item == "Stop") {
      locator.Stop(now);
    } else if (item != "MoveWindow") {
      // MoveWindow gets past this test and is accepted without effect. Refused items have already
      // been printed.
      return {lumora::DdeUnknownItemError, "no item " + item, {}};
    }
    return {};
  };
  auto requested = [&locator](const std::string& item) -> lumora::DdeAnswer {
    if (item == "Freq") return {{}, {}, std::to_string(locator.freq)};
    return {lumora::DdeUnknownItemError, "no item " + item, {}};
  };
  lumora::DdeServerObject server(poked, requested);
  QString reason;
  if (!lumora::PublishOnSessionBus(QString::fromLatin1(lumora::CadenzBusName),
                                   QString::fromLatin1(lumora::DdeObjectPath), &server, &reason)) {
    std::fprintf(stderr, "lumora-cadenz: cannot own %s: %s\n", lumora::CadenzBusName, qPrintable(reason));
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  lumora::DdeClient lumoraSide(QString::fromLatin1(lumora::AVClientBusName));
  for (const auto& [item, text] : oneOff) lumoraSide.Poke(item, text, 1000);
  if (play) {
    // Anchored only now, so the time taken by start-up and the one-off pokes doesn't advance the
    // position.
    locator.baseMs = NowMs();
    locator.playing = true;
  }
  QTimer report;
  QObject::connect(&report, &QTimer::timeout, [&] {
    // The timer runs even without --play, so a Play poke is enough to start the reports and Stop
    // silences them.
    if (!locator.playing) return;
    // P and T must come from the same reading, or the pair would describe two different moments.
    // Sample 44100 is sent as 4410.
    const std::int64_t now = NowMs();
    lumoraSide.Poke(QStringLiteral("SetLocPlay"),
                    QStringLiteral("%1 :%2").arg(locator.At(now) / 10).arg(static_cast<qlonglong>(now)), 1000);
  });
  report.start(100);
  if (exitAfter >= 0) QTimer::singleShot(static_cast<int>(exitAfter), &app, &QCoreApplication::quit);
  return app.exec();
}
