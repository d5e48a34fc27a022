// lmr32 as a process among others: a second start brings the first window
// forward and ends at once; SIGTERM ends it without a question and keeps
// unsaved edits in the recovery file, which the next open offers.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/single_instance.h"
#include "platform/termination_signals.h"
#include "shell/file_commands.h"
#include "shell/main_form.h"
#include "tests/shell/ui_fixture.h"
#include "tests/support/test_pty.h"

namespace lumora::test {
namespace {

using ProcessTest = UiTest;

// The socket path is derived from the home folder, so processes given the same one meet as starts
// of one program. The offscreen platform lets them run without a display, and the C locale
// overrides the language of the session.
QProcessEnvironment Env(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LUMORA_HOME"), home);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  return env;
}

TEST_F(ProcessTest, ASecondStartBringsTheFirstForwardAndExitsZero) {
  ShellProgram& first = Start();
  // The test process plays the first instance itself: it listens on the socket that belongs to
  // this home folder, where the real program started below will find it.
  SingleInstanceServer server;
  ASSERT_TRUE(server.Listen(SingleInstanceSocketPath(home_.path())));
  QObject::connect(&server, &SingleInstanceServer::raiseRequested, &first, &ShellProgram::BringToFront);
  first.Form().showMinimized();
  QApplication::processEvents();
  ASSERT_TRUE(first.Form().isMinimized());

  QProcess second;
  second.setProcessEnvironment(Env(home_.path()));
  QElapsedTimer clock;
  clock.start();
  second.start(QStringLiteral(LMR32_PATH), {});
  ASSERT_TRUE(second.waitForStarted(10000));
  // Our event loop must run for the first instance to answer.
  while (second.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  ASSERT_EQ(second.state(), QProcess::NotRunning) << "the second start did not end";
  std::printf("second start ended after %lld ms\n", static_cast<long long>(clock.elapsed()));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  // Delivers a raise request that may still be queued although the second process has ended.
  QApplication::processEvents();
  EXPECT_FALSE(first.Form().isMinimized());
  EXPECT_TRUE(first.Form().isVisible());
}

// A raw connection to the socket that sends nothing; -1 when it could not
// be made at once (the server's queue is full).
int ConnectQuietly(const QString& socket) {
  // Non-blocking, so that a full queue makes connect fail at once instead of holding up the
  // caller.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(socket);
  // Copies at most one byte less than sun_path holds, and the zeroed struct supplies the
  // terminator. A longer path would be cut and would name another socket.
  std::memcpy(addr.sun_path, path.constData(), std::min<std::size_t>(path.size(), sizeof addr.sun_path - 1));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST_F(ProcessTest, TheSingleInstanceSocketOutlivesAFloodOfIdleConnectionsUnderALowDescriptorLimit) {
  Pty com1, com2;
  ASSERT_FALSE(com1.path.empty());
  // The ports point at pseudo-terminals so that start-up finds a transport and does not stop at a
  // message nobody can answer. The macro is needed because a failed ASSERT inside a called
  // function leaves only that function.
  ASSERT_NO_FATAL_FAILURE(WritePorts(home_.path(), com1.path, com2.path));
  const QString socket = SingleInstanceSocketPath(home_.path());
  QProcess first;
  first.setProcessEnvironment(Env(home_.path()));
  // Few descriptors, as on a crowded desktop session.
  first.setChildProcessModifier([] {
    // Runs in the child between fork and exec, so the limit of 128 descriptors binds the program
    // and not this test, which may itself hold up to 300 sockets.
    const rlimit low{128, 128};
    ::setrlimit(RLIMIT_NOFILE, &low);
  });
  first.start(QStringLiteral(LMR32_PATH), {});
  ASSERT_TRUE(first.waitForStarted(10000));
  QElapsedTimer clock;
  clock.start();
  while (!QFile::exists(socket) && clock.elapsed() < 30000) QThread::msleep(20);
  ASSERT_TRUE(QFile::exists(socket));

  // Many more connections than the program has descriptors, all idle.
  std::vector<int> held;
  // Makes 300 attempts against 128 descriptors. An attempt refused by a full queue is dropped, and
  // a pause at every twentieth gives the program time to accept.
  for (int i = 0; i < 300; ++i) {
    const int fd = ConnectQuietly(socket);
    if (fd >= 0) held.push_back(fd);
    if (i % 20 == 0) QThread::msleep(50);  // lets the program take them
  }
  QThread::msleep(500);
  for (int fd : held) ::close(fd);

  // One more idle connection, taken once the program has worked off the
  // queue, is closed by the program after a few seconds.
  int idle = -1;
  for (clock.restart(); idle < 0 && clock.elapsed() < 20000; QThread::msleep(50)) idle = ConnectQuietly(socket);
  ASSERT_GE(idle, 0) << std::strerror(errno) << (QFile::exists(socket) ? "" : ": the socket is gone");
  // When the other end closes, the socket becomes readable and read returns 0. A result of 1 would
  // mean that the program had sent something instead.
  pollfd watch{idle, POLLIN, 0};
  ASSERT_EQ(::poll(&watch, 1, 20000), 1) << "an idle connection stays open";
  char byte = 0;
  EXPECT_EQ(::read(idle, &byte, 1), 0) << "closed by the program";
  ::close(idle);

  // The program still listens: a second start is taken, not run alone.
  EXPECT_EQ(SendToRunningInstance(socket, QStringLiteral("raise"), {}, 5000), Handover::Taken);
  EXPECT_EQ(first.state(), QProcess::Running);
  first.terminate();
  if (!first.waitForFinished(20000)) first.kill();
  first.waitForFinished(5000);
}

// Runs in a child process of its own (see below): a program with a show
// and one unsaved edit, waiting for a signal.
TEST(SigtermChild, DISABLED_EditAndWait) {
  // The DISABLED_ prefix keeps this out of ordinary runs, and the variable makes it skip when
  // someone runs the disabled tests by hand.
  const char* show = std::getenv("LUMORA_SIGTERM_SHOW");
  if (show == nullptr) GTEST_SKIP() << "only run by SigtermKeepsTheEdit";
  int fd = OpenTerminationSignalFd();
  ASSERT_GE(fd, 0);
  QApplication& app = App();
  ShellState state;
  Settings settings;
  ScriptedMessageBoxService boxes;
  ScriptedFileDialogService dialogs;
  ProgramSetup setup;
  setup.settingsFolder = QString::fromUtf8(std::getenv("LUMORA_HOME"));
  setup.arguments = {show};
  setup.messages = &boxes;
  setup.dialogs = &dialogs;
  ShellProgram p(state, settings, setup);
  p.Start();
  p.WatchTerminationSignals(fd);
  p.Form().show();
  // The record is edited in place through a reference, without a call that tells the table, so the
  // modified flag is set by hand afterwards.
  CueRecord& r = p.Table()[0];
  r.Comment.fill(' ');
  std::memcpy(r.Comment.data(), "edited", 6);
  p.Table().SetModified(true);
  // Tells the parent that the signal may now come. The flush matters because stdout is a pipe
  // there and would hold the line back.
  std::printf("ready\n");
  std::fflush(stdout);
  // _Exit skips GoogleTest's summary, so the exit code carries the result: 0 for a quiet end, 3
  // when no signal came within 30 seconds, 4 when a question was asked.
  QTimer::singleShot(30000, &app, [] { std::_Exit(3); });  // no signal came
  app.exec();
  // A question would have been recorded: there must have been none.
  std::_Exit(boxes.Shown().empty() ? 0 : 4);
}

TEST_F(ProcessTest, SigtermKeepsTheEditAndTheNextOpenOffersIt) {
  std::string show = Path("C.LMR");
  WriteShow(show, {Cue(CueType::Altn, 10, 1, "original")});
  QProcess child;
  QProcessEnvironment env = Env(home_.path());
  env.insert(QStringLiteral("LUMORA_SIGTERM_SHOW"), QString::fromStdString(show));
  child.setProcessEnvironment(env);
  // Starts this same test binary again, limited to the waiting test; the second flag is needed
  // because of its DISABLED_ name.
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=SigtermChild.DISABLED_EditAndWait"),
               QStringLiteral("--gtest_also_run_disabled_tests")});
  ASSERT_TRUE(child.waitForStarted(10000));
  QElapsedTimer clock;
  clock.start();
  QByteArray out;
  // Output may arrive in pieces and mixed with GoogleTest's own lines, so it is gathered until the
  // word appears.
  while (!out.contains("ready") && clock.elapsed() < 30000) {
    child.waitForReadyRead(100);
    out += child.readAllStandardOutput();
  }
  ASSERT_TRUE(out.contains("ready")) << out.toStdString() << child.readAllStandardError().toStdString();
  clock.restart();
  ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
  ASSERT_TRUE(child.waitForFinished(20000));
  std::printf("ended %lld ms after SIGTERM\n", static_cast<long long>(clock.elapsed()));
  EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();

  std::vector<std::uint8_t> kept = FileBytes(RecoveryPathFor(show));
  // One cue makes a 256-byte header and one 32-byte record, 288 bytes in all. The comment starts
  // at byte 10 of the record, so the edit lies from byte 266 to 271. The show itself must still
  // hold the old comment at the same place.
  ASSERT_EQ(kept.size(), 256u + 32u);
  EXPECT_EQ(std::string(kept.begin() + 256 + 10, kept.begin() + 256 + 16), "edited");
  std::vector<std::uint8_t> untouched = FileBytes(show);
  EXPECT_EQ(std::string(untouched.begin() + 256 + 10, untouched.begin() + 256 + 18), "original");

  // Given before Start, because the question comes up while the show is being opened.
  boxes_.Answer(MsgAnswer::Yes);
  ShellProgram& p = Start({show});
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_NE(boxes_.Shown()[0].text.find("unsaved changes of C.LMR"), std::string::npos) << boxes_.Shown()[0].text;
  auto* grid = p.Form().findChild<QTableView*>(QStringLiteral("MGrid"));
  EXPECT_EQ(grid->model()->index(0, 8).data().toString(), QStringLiteral("edited              "));
  // The recovered show counts as unsaved and goes by its own name, and the recovery file is gone
  // once its content has been taken over.
  EXPECT_TRUE(p.Table().Modified());
  EXPECT_EQ(p.Form().FileNameBar()->text(), QStringLiteral(" C.LMR"));
  EXPECT_FALSE(std::filesystem::exists(RecoveryPathFor(show)));
}

TEST_F(ProcessTest, Lmr32EndsOnSigtermAndSigintLikeAClose) {
  // Both COM ports are ptys, so the transport choice finds one at once.
  Pty com1, com2;
  ASSERT_FALSE(com1.path.empty());
  ASSERT_FALSE(com2.path.empty());
  for (int sig : {SIGTERM, SIGINT}) {
    QString iniPath = home_.path() + QStringLiteral("/lumora.ini");
    ASSERT_NO_FATAL_FAILURE(WritePorts(home_.path(), com1.path, com2.path));
    QProcess lmr32;
    lmr32.setProcessEnvironment(Env(home_.path()));
    lmr32.start(QStringLiteral(LMR32_PATH), {});
    ASSERT_TRUE(lmr32.waitForStarted(10000));
    // Running once it listens for later starts.
    QString socket = SingleInstanceSocketPath(home_.path());
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(socket) && clock.elapsed() < 30000) QThread::msleep(20);
    ASSERT_TRUE(QFile::exists(socket));
    // The socket may appear before start-up has quite finished, so the signal waits a little
    // longer.
    QThread::msleep(200);
    clock.restart();
    ::kill(static_cast<pid_t>(lmr32.processId()), sig);
    ASSERT_TRUE(lmr32.waitForFinished(20000)) << "signal " << sig;
    std::printf("lmr32 ended %lld ms after signal %d\n", static_cast<long long>(clock.elapsed()), sig);
    EXPECT_EQ(lmr32.exitStatus(), QProcess::NormalExit) << sig;
    EXPECT_EQ(lmr32.exitCode(), 0) << sig;
    // Shutdown ran: the placement was saved beside the ports.
    QFile ini(iniPath);
    // The file is read for two things: the shutdown wrote the placement, and the port entries
    // beside it survived that write.
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("PlaceNormPosR=")) << sig << text.toStdString();
    EXPECT_TRUE(text.contains(com1.path.c_str())) << sig;
  }
}

}  // namespace
}  // namespace lumora::test

namespace lumora::test {
namespace {

TEST_F(ProcessTest, TwoStartsAtTheSameMomentLeaveOneRunning) {
  Pty com1, com2;
  ASSERT_FALSE(com1.path.empty());
  ASSERT_NO_FATAL_FAILURE(WritePorts(home_.path(), com1.path, com2.path));
  QProcess a, b;
  // Both are started before either is waited for, so that they compete to be the one that stays.
  for (QProcess* p : {&a, &b}) {
    p->setProcessEnvironment(Env(home_.path()));
    p->start(QStringLiteral(LMR32_PATH), {});
  }
  ASSERT_TRUE(a.waitForStarted(10000));
  ASSERT_TRUE(b.waitForStarted(10000));
  QElapsedTimer clock;
  clock.start();
  // waitForFinished also lets QProcess notice an end.
  while (a.state() == QProcess::Running && b.state() == QProcess::Running && clock.elapsed() < 20000) {
    a.waitForFinished(10);
    b.waitForFinished(10);
  }
  // If the loop ran out of time with both alive, this names b although b still runs; the state
  // check that follows catches that case.
  QProcess& ended = a.state() == QProcess::Running ? b : a;
  QProcess& running = a.state() == QProcess::Running ? a : b;
  if (ended.state() != QProcess::NotRunning) {
    ::kill(static_cast<pid_t>(a.processId()), SIGTERM);
    ::kill(static_cast<pid_t>(b.processId()), SIGTERM);
    // Ends both before the failure is reported, so that they do not live on after the test.
    a.waitForFinished(5000);
    b.waitForFinished(5000);
    FAIL() << "both kept running:\n"
           << a.readAllStandardError().toStdString() << "\n--\n"
           << b.readAllStandardError().toStdString();
  }
  EXPECT_EQ(ended.exitCode(), 0);
  // A timeout is the wanted result here: 300 ms later the remaining process must still be running.
  EXPECT_FALSE(running.waitForFinished(300)) << "neither kept running";
  ::kill(static_cast<pid_t>(running.processId()), SIGTERM);
  EXPECT_TRUE(running.waitForFinished(20000));
  EXPECT_EQ(running.exitCode(), 0);
}

}  // namespace
}  // namespace lumora::test

#include "controller/controller_commands.h"
#include "shell/program_transport.h"

namespace lumora::test {
namespace {

// The window with the transport as its only part beside it.
class TransportOnly final : public NoProgramParts {
 public:
  // Keeps a reference, so the transport must outlive this object. The three overrides only pass
  // calls on to it; the rest stays with NoProgramParts.
  explicit TransportOnly(ProgramTransport& transport) : transport_(transport) {}
  bool SelectTransport(MessageBoxService& messages, UiLanguage language) override {
    return transport_.Select(messages, language);
  }
  void ReleaseControllerIfActive() override { transport_.ReleaseControllerIfActive(); }
  void CloseTransport() override { transport_.Close(); }

 private:
  ProgramTransport& transport_;
};

class TransportStepTest : public UiTest {
 protected:
  // Fills the setup by hand so that the program gets this fixture's link, parts and hardware. The
  // ports are written first, because the choice of a transport during Start depends on them.
  ShellProgram& StartWithTransport(const std::string& com1, const std::string& com2) {
    WritePorts(home_.path(), com1, com2);
    ProgramSetup setup;
    setup.settingsFolder = home_.path();
    setup.messages = &boxes_;
    setup.dialogs = &dialogs_;
    setup.link = &link_;
    setup.parts = &parts_;
    setup.hardware = &hardware_;
    program_ = std::make_unique<ShellProgram>(state_, settings_, setup);
    program_->Start();
    return *program_;
  }
  // The order of these members matters: transport_ is built from link_ and hardware_, and parts_
  // from transport_, and C++ initialises members in the order of their declaration.
  ControllerLink link_;
  HardwareIdentity hardware_;
  ProgramTransport transport_{link_, hardware_, {settings_.VexioActive, settings_.VexioAddressIndex, settings_.ComPort}};
  TransportOnly parts_{transport_};
};

TEST_F(TransportStepTest, WithoutAPortTheProgramIsEditOnlyAfterTheMessage) {
  // Neither path can be opened, so the choice fails for both ports. The program must still start,
  // with one message, no transport in the link and the three mode buttons disabled.
  ShellProgram& p = StartWithTransport(Path("no-com1"), Path("no-com2"));
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].kind, MsgKind::Error);
  EXPECT_EQ(boxes_.Shown()[0].text, "COM1 and COM2 not available!\rOnly working in Edit-Mode is possible");
  for (const char* b : {"BtnSync", "BtnPlay", "BtnEdit"}) EXPECT_FALSE(p.Form().Button(b)->isEnabled()) << b;
  EXPECT_EQ(link_.Transport, nullptr);
}

TEST_F(TransportStepTest, AFreePortIsTakenAndClosedAtTheEnd) {
  Pty com2;
  ASSERT_FALSE(com2.path.empty());
  // COM1 is configured but missing: the port-busy message names it first.
  ShellProgram& p = StartWithTransport(Path("no-com1"), com2.path);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text,
            "Port COM1 not available.\rNow, Port COM2 is in use.\rPlease Correct Option-Settings.");
  // ComPort is an index, 0 for COM1 and 1 for COM2, so the port actually taken has been written
  // back to the settings.
  EXPECT_EQ(settings_.ComPort, 1);
  for (const char* b : {"BtnSync", "BtnPlay", "BtnEdit"}) EXPECT_TRUE(p.Form().Button(b)->isEnabled()) << b;
  ASSERT_NE(link_.Transport, nullptr);
  // Closing the window runs the shutdown, which empties the link while the program object still
  // exists.
  EXPECT_TRUE(p.Form().close());
  EXPECT_EQ(link_.Transport, nullptr);
}

}  // namespace
}  // namespace lumora::test
