// lmr32 itself on a private session bus (the test runs under
// dbus-run-session), driven with gdbus as a shell script would drive it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <fstream>

#include "devices/ctlsim_process.h"
#include "show/config.h"
#include "show/cue_table.h"
#include "show/show_file.h"
#include "tests/dde/bus_helpers.h"

namespace lumora {
namespace {

using test::Gdbus;

// Calls a method of /Lumora in the running lmr32. The arguments go last, as gdbus takes everything
// after the method name as parameters, written as GVariant text.
test::Run CallLumora(const QString& method, const QStringList& args = {}) {
  QStringList a{"call",          "--session", "--dest",   "net.lumora.AVClient",
                "--object-path", "/Lumora",   "--method", "net.lumora.Lumora." + method};
  return Gdbus(a + args);
}

// Gives back gdbus's output as printed, newline included, for example "(<200>,)\n". Errors go to
// the other stream, so a failed read gives an empty string and not a value.
std::string Property(const QString& name) {
  return Gdbus({"call", "--session", "--dest", "net.lumora.AVClient", "--object-path", "/Lumora", "--method",
                "org.freedesktop.DBus.Properties.Get", "net.lumora.Lumora", name})
      .out;
}

// Speaks to the same bus name as CallLumora but to the /EEI object, the way cadenz AV does.
test::Run PokeEei(const QString& item, const QString& text) {
  return Gdbus({"call", "--session", "--dest", "net.lumora.AVClient", "--object-path", "/EEI", "--method",
                "net.lumora.Dde.Poke", item, text});
}

// Each test gets an lmr32 process of its own with a fresh home directory, so nothing a test opens
// or sets carries over to the next. The tests see the program only through its bus name.
class Lmr32OnBus : public ::testing::Test {
 protected:
  void SetUp() override { Launch(false); }
  // cadenz_clock: LUMORA.CFG chooses the clock source cadenz AV; args go
  // on lmr32's command line.
  void Launch(bool cadenz_clock, const QStringList& args = {}) {
    // A test may launch again after SetUp did. The earlier process has to be gone first, or the
    // wait for the bus name below would be met by the old owner.
    if (lmr32.process().state() != QProcess::NotRunning) lmr32.Stop();
    ASSERT_TRUE(home.isValid());
    if (cadenz_clock) {
      Settings settings;
      // The rest of the settings keep their defaults. The file is written before the start because
      // it is there for start-up to read.
      settings.ClockSource = 3;  // cadenz AV
      std::string reason;
      ASSERT_TRUE(WriteConfig(settings, 0, home.filePath(ConfigFileName).toStdString(), &reason)) << reason;
    }
    // The stand-in controller on COM1, so that start-up finds a line.
    if (ctlsim.pid() <= 0) {
      // Started once and kept over a second Launch, so its line keeps the same path.
      ASSERT_TRUE(ctlsim.Start(CtlsimBesideThisProgram(), {}, 10000)) << ctlsim.error();
    }
    QFile ini(home.filePath("lumora.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Ports]\nCOM1=" + ctlsim.ptyPath() + "\nCOM2=/nonexistent/ttyB\n").c_str());
    // Closing writes out what is buffered, so the file is complete before lmr32 starts.
    ini.close();
    // Starts from the test's own environment, which carries the address of the private bus. Home
    // and runtime directory point into the temporary directory, offscreen does away with the need
    // for a display, and the C locale keeps messages in one language for the text comparisons.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUMORA_HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LC_ALL", "C");
    // QProcess hands over the environment at the start, so this has to come before Start.
    lmr32.process().setProcessEnvironment(env);
    ASSERT_TRUE(lmr32.Start(QStringLiteral(LMR32_PATH), args));
    // Asks the bus daemon, not lmr32, whether the name has an owner; that question gets an answer
    // even while the program is still starting. Tests may call lmr32 only after this.
    bool up = test::RunUntil(
        [] {
          return Gdbus({"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                        "--method", "org.freedesktop.DBus.NameHasOwner", "net.lumora.AVClient"})
                     .out == "(true,)\n";
        },
        20000);
    ASSERT_TRUE(up) << "lmr32 did not take its bus name";
  }
  // The program goes first, while the controller at the other end of its line is still there.
  void TearDown() override {
    lmr32.Stop();
    ctlsim.Stop();
  }

  QTemporaryDir home;
  CtlsimProcess ctlsim;
  test::Child lmr32;
};

// Clock counts twentieths of a second. SetLoc 441000 at the initial 44100 is 10 s, so 200. At
// 48000, 22050 is about 0.459 s, or 9.19 twentieths, which reads 9; the old frequency would have
// given 10, so the 9 also proves that Freq took effect.
TEST_F(Lmr32OnBus, SetLocMovesTheClockAndClockReadsItBack) {
  EXPECT_EQ(Property("Clock"), "(<0>,)\n");
  test::Run r = PokeEei("SetLoc", "441000");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Property("Clock"), "(<200>,)\n");
  EXPECT_EQ(PokeEei("Freq", "48000").exitCode, 0);
  PokeEei("SetLoc", "22050");
  EXPECT_EQ(Property("Clock"), "(<9>,)\n");
  // A frequency below 20 is refused by name and leaves the clock.
  PokeEei("Freq", "10");
  r = PokeEei("SetLoc", "441000");
  EXPECT_NE(r.err.find("net.lumora.Dde.BadValue"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("SetLoc"), std::string::npos) << r.err;
  EXPECT_EQ(Property("Clock"), "(<9>,)\n");
  r = PokeEei("NoSuchItem", "");
  EXPECT_NE(r.err.find("net.lumora.Dde.UnknownItem"), std::string::npos) << r.err;
  EXPECT_EQ(lmr32.process().state(), QProcess::Running) << "the bad values did not end the program";
}

// Writes a real show file with the program's own ShowBytes, opens it over the bus and follows the
// result through the properties and the change signal.
TEST_F(Lmr32OnBus, ScriptOpensAShowAndSwitchesTheProjectors) {
  CueTable table;
  for (std::int32_t t : {20, 40, 60}) {
    // EntryRow is filled in place and CommitEntryRow turns it into a cue, so each pass adds one:
    // three cues in all, the 3 that CueCount has to show later.
    table.EntryRow().Time = t;
    table.EntryRow().Type = 1;
    table.EntryRow().Target = 1;
    table.CommitEntryRow();
  }
  const std::string path = home.filePath("SCRIPTED.LMR").toStdString();
  std::vector<std::uint8_t> bytes = ShowBytes(table, false);
  // The stream is a temporary that closes at the end of the statement, so the whole file is on
  // disk before Open is called.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(Property("Mode"), "(<'Edit'>,)\n");
  EXPECT_EQ(Property("CueCount"), "(<0>,)\n");
  test::Child monitor;
  ASSERT_TRUE(monitor.Start(QStringLiteral("gdbus"),
                            {"monitor", "--session", "--dest", "net.lumora.AVClient", "--object-path", "/Lumora"}));
  monitor.Line(3000);
  // Gives the monitor a moment to be listening. A signal sent earlier would be lost, as the bus
  // does not keep signals for late listeners.
  test::RunUntil([] { return false; }, 300);
  test::Run r = CallLumora("Open", {QString::fromStdString(path)});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Property("CueCount"), "(<3>,)\n");
  EXPECT_EQ(Property("FileName"), "(<'" + path + "'>,)\n");
  EXPECT_EQ(Property("Modified"), "(<false>,)\n");
  std::string changed = monitor.LineWith("PropertiesChanged", 3000);
  EXPECT_NE(changed.find("'CueCount': <3>"), std::string::npos) << changed;
  // A path that cannot be found is answered with NotAvailable; a path that exists but holds no
  // show gets NotAShow, as the next test checks.
  r = CallLumora("Open", {"/nonexistent/x.LMR"});
  EXPECT_NE(r.err.find("NotAvailable"), std::string::npos) << r.err;
  EXPECT_EQ(Property("CueCount"), "(<3>,)\n") << "the show stays";
  EXPECT_EQ(Property("ProjectorsActive"), "(<false>,)\n");
  r = CallLumora("SetProjectorsActive", {"true"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Property("ProjectorsActive"), "(<true>,)\n");
  r = CallLumora("SetProjectorsActive", {"false"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Property("ProjectorsActive"), "(<false>,)\n");
}

// The paths are chosen to trap a careless reader: directories, a device that never ends, a huge
// file, plain text and a pipe. Each has to be refused by name with the current show left in place.
TEST_F(Lmr32OnBus, OpenOfWhatIsNoShowAnswersAnErrorAtOnceAndOpensNoBox) {
  const std::string dir = home.path().toStdString();
  const std::string fifo = dir + "/pipe.LMR";
  // Opening a pipe for reading normally blocks until somebody writes, and nobody does here. An
  // lmr32 that simply opened it would hang and the call would not return.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string sparse = dir + "/sparse.LMR";
  {
    std::ofstream f(sparse, std::ios::binary);
    // Seeking to the last byte and writing it makes a file of 2147483648 bytes, one more than a
    // signed 32-bit size can hold. On file systems with holes it takes almost no room on disk.
    f.seekp((2LL << 30) - 1);
    f.put('\0');
  }
  const std::string text = dir + "/notes.LMR";
  std::ofstream(text) << "not a show\n";
  struct Case {
    std::string path;
    const char* reason;  // in the error's text
  };
  const Case cases[] = {
      {"/", "No LUMORA file."},    {dir, "No LUMORA file."},  {"/dev/zero", "No LUMORA file."},
      {sparse, "No LUMORA file."}, {text, "No LUMORA file."}, {fifo, "No LUMORA file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    test::Run r = CallLumora("Open", {QString::fromStdString(c.path)});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("net.lumora.Lumora.NotAShow"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(Property("FileName"), "(<'NONAME.LMR'>,)\n") << "the show stays";
  }
  // No box was left open: a show opens right after.
  CueTable table;
  table.EntryRow().Time = 20;
  table.EntryRow().Type = 1;
  table.CommitEntryRow();
  const std::string show = dir + "/GOOD.LMR";
  std::vector<std::uint8_t> bytes = ShowBytes(table, false);
  std::ofstream(show, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  test::Run r = CallLumora("Open", {QString::fromStdString(show)});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Property("CueCount"), "(<1>,)\n");
}

// SetClockSource chooses as the clock-source popup does, and, as the
// button that opens the popup, not in Play.
TEST_F(Lmr32OnBus, SetClockSourceChoosesTheSourceOutsidePlay) {
  // The rows build on each other, so their order counts: 4 and 255 are refused and must leave the
  // 2 chosen just before. The word byte in a value gives its D-Bus type.
  struct Case {
    const char* value;
    const char* property;  // ClockSource afterwards
    const char* error;     // the refusal's name, or nullptr
  } cases[] = {
      {"byte 3", "(<byte 0x03>,)\n", nullptr},
      {"byte 2", "(<byte 0x02>,)\n", nullptr},
      {"byte 4", "(<byte 0x02>,)\n", "net.lumora.Lumora.BadValue"},
      {"byte 255", "(<byte 0x02>,)\n", "net.lumora.Lumora.BadValue"},
      {"byte 1", "(<byte 0x01>,)\n", nullptr},
      {"byte 0", "(<byte 0x00>,)\n", nullptr},
  };
  for (const Case& c : cases) {
    const test::Run r = CallLumora("SetClockSource", {c.value});
    if (c.error) {
      EXPECT_NE(r.err.find(c.error), std::string::npos) << c.value << ": " << r.err;
    } else {
      EXPECT_EQ(r.exitCode, 0) << c.value << ": " << r.err;
    }
    EXPECT_EQ(Property("ClockSource"), c.property) << c.value;
  }
  ASSERT_EQ(CallLumora("Play").exitCode, 0);
  // Source 1 differs from the 0 left by the last row, so a change wrongly let through in Play
  // would show in the property.
  const test::Run r = CallLumora("SetClockSource", {"byte 1"});
  EXPECT_NE(r.err.find("net.lumora.Lumora.NotAvailable"), std::string::npos) << r.err;
  EXPECT_EQ(Property("ClockSource"), "(<byte 0x00>,)\n") << "unchanged in Play";
  ASSERT_EQ(CallLumora("Edit").exitCode, 0);
}

TEST_F(Lmr32OnBus, ClockCadenzOnTheCommandLineChoosesCadenzAv) {
  // With false no clock source is written to the configuration, so the 3 has to come from the
  // command line.
  Launch(false, {"--clock", "cadenz"});
  EXPECT_EQ(Property("ClockSource"), "(<byte 0x03>,)\n");
}

TEST_F(Lmr32OnBus, PlayRunsFromTheCadenzLocator) {
  lmr32.Stop();
  // cadenz AV is there first, its locator playing from 10 s.
  test::Child cadenz;
  ASSERT_TRUE(cadenz.Start(QStringLiteral(LUMORA_CADENZ_PATH), {"--play", "441000"}));
  ASSERT_EQ(cadenz.Line(5000), "ready");
  Launch(true);
  EXPECT_EQ(Property("ClockSource"), "(<byte 0x03>,)\n");
  test::Run r = CallLumora("Play");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Property("Mode"), "(<'Play'>,)\n");
  // Cuts the number out of the printed reply: for "(<215>,)\n" the first two characters are
  // skipped and stoi stops at the bracket, giving 215. An empty reply gives -1, which the wait
  // below takes as not yet there.
  auto clock = [] {
    std::string p = Property("Clock");
    return p.size() > 4 ? std::stoi(p.substr(2)) : -1;
  };
  // The clock follows the locator: past 10 s and running on.
  int first = -1;
  // The condition stores each reading in first, so afterwards it holds the one that passed. 200 is
  // the 10 s at which the locator began.
  ASSERT_TRUE(test::RunUntil([&] { return (first = clock()) > 200; }, 5000)) << first;
  test::RunUntil([] { return false; }, 1000);
  int later = clock();
  EXPECT_GT(later, first + 10) << "a second later";
  // One second is 20 steps. The bounds of 10 and 40 leave room for the time that the gdbus calls
  // themselves take.
  EXPECT_LT(later, first + 40);
  ASSERT_EQ(CallLumora("Edit").exitCode, 0);
  EXPECT_EQ(Property("Mode"), "(<'Edit'>,)\n");
  // Play poked by cadenz AV starts Play without poking Play back.
  r = PokeEei("Play", "");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Property("Mode"), "(<'Play'>,)\n");
  PokeEei("Stop", "");
  EXPECT_EQ(Property("Mode"), "(<'Edit'>,)\n");
  std::string poked = cadenz.LineWith("\"item\":\"Play\"", 1500);
  EXPECT_EQ(poked, "") << "nothing poked back";
}

}  // namespace
}  // namespace lumora

int main(int argc, char** argv) {
  // This application serves the test's own event loop and child processes; lmr32 runs its own in a
  // separate process.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
