// The cadenz AV link and the scripting interface over a real session bus
// (a private one: the test runs under dbus-run-session), with lumora-cadenz
// playing cadenz AV and gdbus playing a shell script.
#include <gtest/gtest.h>

#include <signal.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

#include <functional>
#include <memory>

#include "dde/cadenz_dbus.h"
#include "dde/lumora_script.h"
#include "show/show_time.h"
#include "tests/dde/bus_helpers.h"

#ifndef LUMORA_CADENZ_PATH
#error "LUMORA_CADENZ_PATH names the stand-in"
#endif

namespace lumora {
namespace {

using test::Gdbus;

const QString Cadenz = QStringLiteral(LUMORA_CADENZ_PATH);

// Stands in for the program behind the link. Each answer is a plain field a test can set, and what
// the link asks for is kept so that a test can look at it after turning the event loop.
struct Host final : CadenzHost {
  std::uint8_t source = ClockSourceCadenz;
  std::int32_t counter = 0;
  int plays = 0;
  std::vector<std::string> notices;
  bool panel = false;
  std::uint8_t ClockSource() override { return source; }
  bool EditMode() override { return true; }
  std::function<void(bool)> onPanel;
  std::function<void()> onClock;
  // The link hands over a show time, kept here as a counter in hundredths of a second: SetLoc
  // 441000 at 44100 samples a second is 10 s and leaves 1000. onClock runs after the counter is
  // stored, so a callback sees the new value.
  void SetClock(ShowTime t) override {
    counter = static_cast<std::int32_t>(CounterOfShowTime(t));
    if (onClock) onClock();
  }
  void SetCounter(std::int32_t c) override { counter = c; }
  void ShowClockNow() override {}
  void ShowNotice(const std::string& t) override { notices.push_back(t); }
  // The link reports its verdict on a conversation here, also when the verdict is no. As panel
  // starts out false, a refusal can be told from no answer yet only through onPanel.
  void SetCadenzPanelVisible(bool v) override {
    panel = v;
    if (onPanel) onPanel(v);
  }
  void PressPlay() override { ++plays; }
  void PressEdit() override {}
  // The monotonic clock does not jump when the system time is set, so differences between two
  // readings stay true. Seconds and nanoseconds are joined to milliseconds: 2 s and 500000000 ns
  // give 2500.
  std::int64_t NowMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }
};

// Plays the program behind /Lumora. The methods that return a string follow one rule: empty means
// done, any other text is the reason for a refusal, which the caller on the bus sees as a
// NotAvailable error.
struct Script final : ScriptHost {
  std::int32_t clock = 0;
  bool play = false, active = false, modified = false;
  std::int32_t row = 0, cues = 0;
  std::string file = "NONAME.LMR";
  bool playEnabled = false;
  std::int32_t Clock() override { return clock; }
  std::uint8_t source = 1;
  std::uint8_t ClockSource() override { return source; }
  bool PlayMode() override { return play; }
  bool ProjectorsActive() override { return active; }
  std::int32_t CurrentRow() override { return row; }
  std::int32_t CueCount() override { return cues; }
  std::string FileName() override { return file; }
  bool Modified() override { return modified; }
  // The answer goes through done and not through the return value. Here done runs before Open
  // returns, on both paths, with an empty result for success; in Play the file name is left as it
  // was.
  void Open(const std::string& path, OpenDone done) override {
    if (play) return done({"not in Play"});
    file = path;
    done({});
  }
  // Refused until a test sets playEnabled, so one test can see both the refusal and the success. A
  // refusal leaves play false.
  std::string Play() override {
    if (!playEnabled) return "Play is not available";
    play = true;
    return {};
  }
  std::string SetClockSource(std::uint8_t s) override {
    if (play) return "not in Play";
    source = s;
    return {};
  }
  std::string Edit() override {
    play = false;
    return {};
  }
  // Unlike Open and SetClockSource this does not look at play, so the projectors can be switched
  // during Play as well.
  std::string SetProjectorsActive(bool on) override {
    active = on;
    return {};
  }
};

// Lumora's side on the bus: /EEI with the link's items and /Lumora.
class LumoraOnBus : public ::testing::Test {
 protected:
  // Both objects live on the process-wide session connection. /Lumora is registered before the bus
  // name is published, so whoever finds the name finds that object too.
  void SetUp() override {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    server = std::make_unique<CadenzServer>(link);
    script = std::make_unique<LumoraScriptObject>(scriptHost);
    QString reason;
    ASSERT_TRUE(QDBusConnection::sessionBus().registerObject(QString::fromLatin1(LumoraObjectPath), script.get(),
                                                             QDBusConnection::ExportAllContents));
    ASSERT_TRUE(PublishOnSessionBus(QString::fromLatin1(AVClientBusName), QString::fromLatin1(DdeObjectPath),
                                    server->Object(), &reason))
        << reason.toStdString();
  }
  // The session connection outlives the fixture. Name and paths have to be given back here,
  // because the SetUp of the next test claims the same ones again.
  void TearDown() override {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QString::fromLatin1(AVClientBusName));
    bus.unregisterObject(QString::fromLatin1(DdeObjectPath));
    bus.unregisterObject(QString::fromLatin1(LumoraObjectPath));
  }
  // Runs gdbus as a separate program, but the call comes back to this process. An answer therefore
  // needs the Qt event loop to turn while gdbus waits.
  test::Run Poke(const QString& item, const QString& text) {
    return Gdbus({"call", "--session", "--dest", AVClientBusName, "--object-path", DdeObjectPath, "--method",
                  "net.lumora.Dde.Poke", item, text});
  }

  Host host;
  std::int32_t frequency = DefaultCadenzFrequency;
  DBusCadenzConversation conversation;
  // Holds on to the members declared above it, so they must stay above it: members are built in
  // this order and destroyed in reverse. The link writes the frequency it learns from cadenz AV
  // into the frequency member, where the tests read it.
  CadenzLink link{host, conversation, frequency, UiLanguage::English};
  std::unique_ptr<CadenzServer> server;
  Script scriptHost;
  std::unique_ptr<LumoraScriptObject> script;
};

// With no owner for the cadenz AV name the link still has to reach a verdict. Counting the panel
// calls proves that it did; the two checks on false alone would also pass if nothing had happened.
TEST_F(LumoraOnBus, WithoutCadenzTheConversationStaysClosed) {
  int decided = 0;
  host.onPanel = [&](bool) { ++decided; };
  link.ConnectCadenz();
  EXPECT_TRUE(test::RunUntil([&] { return decided > 0; }, 5000)) << "the link never decided";
  EXPECT_FALSE(link.Connected());
  EXPECT_FALSE(host.panel);
}

TEST_F(LumoraOnBus, StandInAnswersFreqAndLogsPokes) {
  test::Child cadenz;
  ASSERT_TRUE(cadenz.Start(Cadenz, {"--freq", "48000"}));
  ASSERT_EQ(cadenz.Line(5000), "ready");
  link.ConnectCadenz();
  ASSERT_TRUE(test::RunUntil([&] { return link.Connected(); }, 5000));
  EXPECT_TRUE(host.panel);
  EXPECT_EQ(frequency, 48000);
  // The host starts with cadenz AV as its clock source. Another source is chosen before the clock
  // is sent the other way, to cadenz AV.
  host.source = 1;
  // The argument counts twentieths of a second: 1234 / 20 = 61.7 s, which goes out as
  // 00:01:01:700.
  link.SendClockToCadenz(1234);
  EXPECT_NE(cadenz.LineWith("SetTime", 3000).find("\"text\":\"00:01:01:700\""), std::string::npos);
  link.BtnWndClick(640, 480, 434);
  EXPECT_NE(cadenz.LineWith("MoveWindow", 3000).find("\"text\":\"0,0,640,18\""), std::string::npos);
  // ArrClose from cadenz AV ends the conversation: a Play press pokes nothing.
  ASSERT_EQ(Poke("ArrClose", "").exitCode, 0);
  EXPECT_FALSE(link.Connected());
  link.PokePlay();
  link.PokeStop();
  // ArrLoad opens the conversation again without a call to ConnectCadenz from the test. The
  // connection is awaited, since the poke can be answered before the link is connected.
  ASSERT_EQ(Poke("ArrLoad", "").exitCode, 0);
  EXPECT_TRUE(test::RunUntil([&] { return link.Connected(); }, 5000));
  link.PokePlay();
  // The first poke after the reconnection is Play: the two pokes while
  // closed never went out.
  std::string next = cadenz.Line(3000);
  EXPECT_NE(next.find("\"item\":\"Play\""), std::string::npos) << next;
}

TEST_F(LumoraOnBus, AHungCadenzDoesNotHoldUpTheEventLoop) {
  test::Child cadenz;
  ASSERT_TRUE(cadenz.Start(Cadenz, {}));
  ASSERT_EQ(cadenz.Line(5000), "ready");
  // cadenz AV hangs: its name stays owned, nothing answers.
  const pid_t peer = static_cast<pid_t>(cadenz.process().processId());
  ASSERT_EQ(::kill(peer, SIGSTOP), 0);
  // Another program pokes us right after the conversation was asked for;
  // its poke is handled while the silent peer's answer is still awaited,
  // before the conversation is given up.
  QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
  ASSERT_TRUE(other.isConnected());
  std::vector<std::string> order;
  host.onPanel = [&](bool) { order.push_back("panel"); };
  host.onClock = [&] { order.push_back("clock"); };
  link.ConnectCadenz();
  QDBusMessage poke = QDBusMessage::createMethodCall(AVClientBusName, DdeObjectPath, DdeInterfaceName, "Poke");
  poke << QStringLiteral("SetLoc") << QStringLiteral("441000");
  // Must be asynchronous: this thread also has to serve the poke, so a blocking call would wait
  // for an answer that it keeps from being given.
  QDBusPendingCall sent = other.asyncCall(poke, 5000);
  EXPECT_TRUE(test::RunUntil([&] { return order.size() >= 2; }, 5000));
  // Clock first means that the poke was served while the link still waited for the peer. A link
  // that blocked in ConnectCadenz would give panel first.
  EXPECT_EQ(order, (std::vector<std::string>{"clock", "panel"}));
  EXPECT_FALSE(link.Connected());
  EXPECT_FALSE(host.panel);
  ::kill(peer, SIGCONT);
  // Named connections are kept by Qt for the whole process until they are dropped by name.
  QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

TEST_F(LumoraOnBus, StandInLocatorPokesSetLocAndSetLocPlay) {
  {
    test::Child cadenz;
    ASSERT_TRUE(cadenz.Start(Cadenz, {"--loc", "441000", "--exit-after", "3000"}));
    ASSERT_EQ(cadenz.Line(5000), "ready");
    EXPECT_TRUE(test::RunUntil([&] { return host.counter == 1000; }, 3000)) << host.counter;
  }
  host.counter = 0;
  test::Child player;
  ASSERT_TRUE(player.Start(Cadenz, {"--play", "441000"}));
  ASSERT_EQ(player.Line(5000), "ready");
  // From 10 s on; a few reports later the clock stands a little past it.
  ASSERT_TRUE(test::RunUntil([&] { return host.counter > 1000; }, 3000)) << host.counter;
  std::int32_t first = host.counter;
  // The condition is never met, so this is a wait of half a second that keeps the event loop
  // turning. A plain sleep would leave the incoming pokes unserved and the counter standing still.
  test::RunUntil([] { return false; }, 500);
  EXPECT_GT(host.counter, first) << "the locator runs";
  // 400 hundredths allow 4 s beyond the starting place, wide enough for a slow machine yet tight
  // enough to catch a clock that runs in the wrong unit.
  EXPECT_LT(host.counter, 1000 + 400) << "about real time";
}

TEST_F(LumoraOnBus, BadValuesAndUnknownItemsAreBusErrors) {
  test::Run r = Poke("Nope", "1");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("net.lumora.Dde.UnknownItem"), std::string::npos) << r.err;
  // The low frequency itself is accepted. It is the next SetLoc, which has to divide by it, that
  // is refused.
  ASSERT_EQ(Poke("Freq", "10").exitCode, 0);
  // A marker value: a refused SetLoc has to leave it alone.
  host.counter = 77;
  r = Poke("SetLoc", "441000");
  EXPECT_NE(r.err.find("net.lumora.Dde.BadValue"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("SetLoc"), std::string::npos) << r.err;
  EXPECT_EQ(host.counter, 77);
  ASSERT_FALSE(host.notices.empty());
  // A usable frequency again, so the refusal that follows is due to the value of SetLocPlay and
  // not to the frequency.
  ASSERT_EQ(Poke("Freq", "44100").exitCode, 0);
  r = Poke("SetLocPlay", "1234");
  EXPECT_NE(r.err.find("net.lumora.Dde.BadValue"), std::string::npos) << r.err;
  r = Gdbus({"call", "--session", "--dest", AVClientBusName, "--object-path", DdeObjectPath, "--method",
             "net.lumora.Dde.Request", "Freq"});
  EXPECT_EQ(r.out, "('44100',)\n");
  // A name longer than any item: refused, and the error quotes its start only.
  r = Gdbus({"call", "--session", "--dest", AVClientBusName, "--object-path", DdeObjectPath, "--method",
             "net.lumora.Dde.Request", QString(5000, 'n')});
  EXPECT_NE(r.err.find("net.lumora.Dde.BadValue"), std::string::npos) << r.err.substr(0, 200);
  EXPECT_LT(r.err.size(), 400u) << r.err.substr(0, 200);
  r = Poke(QString(5000, 'p'), "1");
  EXPECT_NE(r.err.find("net.lumora.Dde.BadValue"), std::string::npos) << r.err.substr(0, 200);
  EXPECT_LT(r.err.size(), 400u) << r.err.substr(0, 200);
}

// Goes through the standard Properties interface first, then the change signal, then the methods.
// The expected texts are gdbus's own print of the reply: a tuple holding a variant, so 200 appears
// as (<200>,).
TEST_F(LumoraOnBus, ScriptingPropertiesMethodsAndSignals) {
  scriptHost.clock = 200;
  test::Run r = Gdbus({"call", "--session", "--dest", AVClientBusName, "--object-path", LumoraObjectPath, "--method",
                       "org.freedesktop.DBus.Properties.Get", LumoraInterfaceName, "Clock"});
  EXPECT_EQ(r.out, "(<200>,)\n") << r.err;
  r = Gdbus({"call", "--session", "--dest", AVClientBusName, "--object-path", LumoraObjectPath, "--method",
             "org.freedesktop.DBus.Properties.GetAll", LumoraInterfaceName});
  for (const char* name : {"'ClockSource': <byte 0x01>", "'Mode': <'Edit'>", "'ProjectorsActive': <false>",
                           "'CurrentRow': <0>", "'CueCount': <0>", "'FileName': <'NONAME.LMR'>", "'Modified': <false>"})
    EXPECT_NE(r.out.find(name), std::string::npos) << name << " in " << r.out;

  // A script watches for PropertiesChanged; Clock is not announced.
  test::Child monitor;
  ASSERT_TRUE(monitor.Start(QStringLiteral("gdbus"),
                            {"monitor", "--session", "--dest", AVClientBusName, "--object-path", LumoraObjectPath}));
  monitor.Line(3000);  // "Monitoring signals ..." once it listens
  test::RunUntil([] { return false; }, 300);
  // Only the fields of the fake change and nobody tells the script object, so it has to notice the
  // new values itself. Clock changes too, to show that it is left out of the signal.
  scriptHost.clock = 400;
  scriptHost.cues = 5;
  std::string changed = monitor.LineWith("PropertiesChanged", 3000);
  EXPECT_NE(changed.find("'CueCount': <5>"), std::string::npos) << changed;
  // The closing quote matters: it matches 'Clock' but not 'ClockSource', which may be announced.
  EXPECT_EQ(changed.find("Clock'"), std::string::npos) << changed;
  r = Gdbus({"call", "--session", "--dest", AVClientBusName, "--object-path", LumoraObjectPath, "--method",
             "net.lumora.Lumora.Play"});
  EXPECT_NE(r.err.find("net.lumora.Lumora.NotAvailable"), std::string::npos) << r.err;
  EXPECT_FALSE(scriptHost.play);
  scriptHost.playEnabled = true;
  r = Gdbus({"call", "--session", "--dest", AVClientBusName, "--object-path", LumoraObjectPath, "--method",
             "net.lumora.Lumora.Play"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(scriptHost.play);
  // The Play call above left the host in Play, which is what makes this Open fail.
  r = Gdbus({"call", "--session", "--dest", AVClientBusName, "--object-path", LumoraObjectPath, "--method",
             "net.lumora.Lumora.Open", "/tmp/x.LMR"});
  EXPECT_NE(r.err.find("NotAvailable"), std::string::npos) << "no Open in Play";
  r = Gdbus({"call", "--session", "--dest", AVClientBusName, "--object-path", LumoraObjectPath, "--method",
             "net.lumora.Lumora.SetProjectorsActive", "true"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(scriptHost.active);
}

}  // namespace
}  // namespace lumora

int main(int argc, char** argv) {
  // Has to exist before the first test runs, since QtDBus, child processes and RunUntil need the
  // application's event loop.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
