// Another local user against lmr32's single-instance socket, with two real
// user ids: the test runs as root and plays the other user in forked
// children that switch to the spare id 65534 ("nobody"). Without root the
// tests skip themselves and say so.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <csignal>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/single_instance.h"
#include "tests/shell/ui_fixture.h"
#include "tests/support/test_pty.h"

namespace lumora::test {
namespace {

constexpr uid_t OtherUser = 65534;

bool BecomeOtherUser() {
  return ::setgroups(0, nullptr) == 0 && ::setgid(OtherUser) == 0 && ::setuid(OtherUser) == 0;
}

// A folder every user may write into (sticky, as /tmp), removed at the end.
struct SharedFolder {
  std::string path;
  SharedFolder() {
    char pattern[] = "/tmp/lumora-shared-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path = pattern;
    ::chmod(path.c_str(), 01777);
  }
  ~SharedFolder() { std::filesystem::remove_all(path); }
};

// The other user's program: listens on each path (making the folders it
// needs, open to all), answers every request "ok" and reports on a pipe:
// 'c' for each connection, 'd' when a request came. Only system calls run
// in the child, as after a fork in a program with threads they must.
class Squatter {
 public:
  explicit Squatter(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  ~Squatter() { Stop(); }

  bool Start(const std::vector<std::string>& folders) {
    int ready[2], report[2], control[2];
    if (::pipe(ready) != 0 || ::pipe(report) != 0 || ::pipe(control) != 0) return false;
    std::vector<sockaddr_un> addresses(paths_.size());
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      addresses[i] = {};
      addresses[i].sun_family = AF_UNIX;
      std::strncpy(addresses[i].sun_path, paths_[i].c_str(), sizeof addresses[i].sun_path - 1);
    }
    std::vector<const char*> dirs;
    for (const auto& f : folders) dirs.push_back(f.c_str());
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(report[0]);
      ::close(control[1]);
      if (!BecomeOtherUser()) ::_exit(3);
      for (const char* d : dirs) {
        ::mkdir(d, 0777);
        ::chmod(d, 0777);
      }
      pollfd fds[8];
      nfds_t n = 0;
      fds[n++] = {control[0], POLLIN, 0};
      for (const sockaddr_un& a : addresses) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0 || ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 4) != 0) {
          ::_exit(4);
        }
        ::chmod(a.sun_path, 0777);
        fds[n++] = {s, POLLIN, 0};
      }
      if (::write(ready[1], "r", 1) != 1) ::_exit(5);
      for (int rounds = 0; rounds < 600; ++rounds) {  // at most a minute
        if (::poll(fds, n, 100) <= 0) continue;
        if (fds[0].revents != 0) break;  // the test closed its end
        for (nfds_t i = 1; i < n; ++i) {
          if (!(fds[i].revents & POLLIN)) continue;
          const int c = ::accept(fds[i].fd, nullptr, nullptr);
          if (c < 0) continue;
          [[maybe_unused]] ssize_t w = ::write(report[1], "c", 1);
          pollfd in{c, POLLIN, 0};
          char buf[64];
          if (::poll(&in, 1, 1000) > 0 && ::read(c, buf, sizeof buf) > 0) {
            w = ::write(report[1], "d", 1);
            w = ::write(c, "ok\n", 3);
          }
          ::close(c);
        }
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(report[1]);
    ::close(control[0]);
    report_ = report[0];
    control_ = control[1];
    pollfd p{ready[0], POLLIN, 0};
    char c = 0;
    const bool ok = ::poll(&p, 1, 10000) > 0 && ::read(ready[0], &c, 1) == 1 && c == 'r';
    ::close(ready[0]);
    return ok;
  }

  // What it has seen so far.
  std::string Seen() {
    std::string out;
    pollfd p{report_, POLLIN, 0};
    char buf[64];
    while (report_ >= 0 && ::poll(&p, 1, 0) > 0) {
      const ssize_t r = ::read(report_, buf, sizeof buf);
      if (r <= 0) break;
      out.append(buf, static_cast<std::size_t>(r));
    }
    seen_ += out;
    return seen_;
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::close(control_);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(20000);
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    if (report_ >= 0) ::close(report_);
    report_ = -1;
  }

 private:
  std::vector<std::string> paths_;
  pid_t pid_ = -1;
  int report_ = -1, control_ = -1;
  std::string seen_;
};

using UsersTest = UiTest;

#define NEED_ROOT() \
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to play a second user (uid 65534) in a child"

QProcessEnvironment VictimEnv(const QString& home, const std::string& tmp, const std::string& runtime) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LUMORA_HOME"), home);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  env.insert(QStringLiteral("TMPDIR"), QString::fromStdString(tmp));
  if (runtime.empty()) {
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  } else {
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
  }
  return env;
}

// Starts lmr32 as the victim; true when it is still running after a while
// (it did not obey the squatter and end at once).
bool KeepsRunning(QProcess& p, const QProcessEnvironment& env) {
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(LMR32_PATH), {});
  if (!p.waitForStarted(10000)) return false;
  return !p.waitForFinished(4000);
}

// What the running victim wrote to stderr, read until it holds text (or
// the victim ends): a loaded machine may take longer than the start itself
// to get there. Waits at most limit_ms.
std::string StderrOnceItSays(QProcess& p, const std::string& text, int limit_ms = 20000) {
  std::string err;
  QElapsedTimer clock;
  clock.start();
  p.setReadChannel(QProcess::StandardError);
  for (;;) {
    err += p.readAllStandardError().toStdString();
    if (err.find(text) != std::string::npos || p.state() == QProcess::NotRunning || clock.elapsed() > limit_ms) {
      return err;
    }
    p.waitForReadyRead(100);
  }
}

// Waits at most limit_ms until path exists (or p ends); true when it does.
bool OnceItExists(QProcess& p, const std::string& path, int limit_ms = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!std::filesystem::exists(path) && p.state() == QProcess::Running && clock.elapsed() < limit_ms) {
    p.waitForFinished(50);
  }
  return std::filesystem::exists(path);
}

void EndIt(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished(5000);
    ADD_FAILURE() << "lmr32 did not end on SIGTERM";
  }
}

// The victim runs on its own and says why, never talking to the squatter:
// with serial lines of its own, and without a line that opens, where
// start-up stops at the edit-only box and waits for the user; what it
// found out about the socket is on stderr before that, not once the box
// is answered.
TEST_F(UsersTest, ASquattersSocketInTheTemporaryFolderNeverEndsTheVictimsStart) {
  NEED_ROOT();
  for (const bool ownLines : {true, false}) {
    SCOPED_TRACE(ownLines ? "serial lines of its own" : "no serial line, the edit-only box waits");
    SharedFolder shared;
    ASSERT_FALSE(shared.path.empty());
    const std::string name = SingleInstanceSocketName(home_.path()).toStdString();
    const std::string ownFolder = shared.path + "/lumora-" + std::to_string(::geteuid());
    // The squatter takes both the bare name and the victim's own folder name.
    Squatter squatter({shared.path + "/" + name, ownFolder + "/" + name});
    ASSERT_TRUE(squatter.Start({ownFolder}));
    // Serial lines of its own: its start never stops at the box about a
    // serial port that another program (another test's lmr32) holds,
    // before it says what it found.
    Pty com1, com2;
    const std::string home = home_.path().toStdString();
    ASSERT_NO_FATAL_FAILURE(ownLines ? WritePorts(home_.path(), com1.path, com2.path)
                                     : WritePorts(home_.path(), home + "/no-such-line1", home + "/no-such-line2"));
    QProcess victim;
    const bool running = KeepsRunning(victim, VictimEnv(home_.path(), shared.path, ""));
    const std::string err = StderrOnceItSays(victim, " belongs to user ");
    const bool stillRunning = victim.state() == QProcess::Running;
    EndIt(victim);
    EXPECT_TRUE(running) << "lmr32 ended at once (status " << victim.exitCode() << "): " << err;
    EXPECT_TRUE(stillRunning) << "nobody answers the box, so the program must still run";
    EXPECT_NE(err.find("lmr32: Lumora cannot check whether it runs already, so it runs on its own:"), std::string::npos)
        << err;
    EXPECT_NE(err.find(ownFolder + " belongs to user 65534"), std::string::npos) << err;
    EXPECT_EQ(squatter.Seen(), "") << "the victim talked to the squatter";
  }
}

TEST_F(UsersTest, ARuntimeFolderOthersMayWriteIsNotUsed) {
  NEED_ROOT();
  SharedFolder shared;
  QTemporaryDir ownTmp;
  ASSERT_TRUE(ownTmp.isValid());
  const std::string name = SingleInstanceSocketName(home_.path()).toStdString();
  Squatter squatter({shared.path + "/" + name});
  ASSERT_TRUE(squatter.Start({}));
  Pty com1, com2;
  ASSERT_NO_FATAL_FAILURE(WritePorts(home_.path(), com1.path, com2.path));
  QProcess victim;
  const bool running = KeepsRunning(victim, VictimEnv(home_.path(), ownTmp.path().toStdString(), shared.path));
  // It runs as the first instance in a folder of its own.
  const std::string own = ownTmp.path().toStdString() + "/lumora-" + std::to_string(::geteuid());
  const bool listens = OnceItExists(victim, own + "/" + name);
  const std::string err = victim.readAllStandardError().toStdString();
  struct stat st {};
  ::stat(own.c_str(), &st);
  EndIt(victim);
  EXPECT_TRUE(running) << err;
  EXPECT_TRUE(listens) << err;
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(err.find("cannot check"), std::string::npos) << err;
  EXPECT_EQ(squatter.Seen(), "");
}

TEST_F(UsersTest, AStartHandsNothingToAnotherUsersProgram) {
  NEED_ROOT();
  SharedFolder shared;
  const std::string path = shared.path + "/lumora-lmr32-test";
  Squatter squatter({path});
  ASSERT_TRUE(squatter.Start({}));
  EXPECT_EQ(SendToRunningInstance(QString::fromStdString(path), QStringLiteral("raise"), {}, 2000),
            Handover::ForeignPeer);
  EXPECT_FALSE(AskRunningInstanceToRaise(QString::fromStdString(path), 2000));
  squatter.Stop();
  const std::string seen = squatter.Seen();
  EXPECT_EQ(seen.find('d'), std::string::npos) << "a request reached the other user: " << seen;
}

TEST_F(UsersTest, TheRunningProgramObeysNoOtherUser) {
  NEED_ROOT();
  SharedFolder shared;
  const std::string path = shared.path + "/lumora-lmr32-test";
  SingleInstanceServer server;
  ASSERT_TRUE(server.Listen(QString::fromStdString(path)));
  // As if the socket file were open to all: the user id check still holds.
  ::chmod(path.c_str(), 0777);
  int raised = 0;
  QObject::connect(&server, &SingleInstanceServer::raiseRequested, [&raised] { ++raised; });

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  int answer[2];
  ASSERT_EQ(::pipe(answer), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(answer[0]);
    if (!BecomeOtherUser()) ::_exit(3);
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0 || ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(4);
    if (::write(s, "raise\n", 6) != 6) ::_exit(5);
    pollfd in{s, POLLIN, 0};
    char buf[16];
    for (int i = 0; i < 30 && ::poll(&in, 1, 100) == 0; ++i) {
    }
    const ssize_t r = ::read(s, buf, sizeof buf);
    if (r > 0 && ::write(answer[1], buf, static_cast<std::size_t>(r)) < 0) ::_exit(6);
    ::_exit(0);
  }
  ::close(answer[1]);
  int status = 0;
  QElapsedTimer clock;
  clock.start();
  while (::waitpid(pid, &status, WNOHANG) == 0 && clock.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  if (clock.elapsed() >= 10000) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  char buf[16];
  const ssize_t got = ::read(answer[0], buf, sizeof buf);
  ::close(answer[0]);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user's client could not run";
  EXPECT_LE(got, 0) << "the other user got an answer";
  QApplication::processEvents();
  EXPECT_EQ(raised, 0);

  // This user's own start is still heard (the request waits in the socket
  // until the loop here reads it).
  EXPECT_TRUE(AskRunningInstanceToRaise(QString::fromStdString(path), 500));
  clock.restart();
  while (raised == 0 && clock.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(raised, 1);
}

}  // namespace
}  // namespace lumora::test
