// Helpers for tests on a private session bus (the test runs under
// dbus-run-session): running a program while the event loop keeps
// answering calls, and reading a child's output line by line.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

namespace lumora::test {

// Lets the event loop run until done() or the limit passed.
inline bool RunUntil(const std::function<bool()>& done, int limit_ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limit_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

struct Run {
  int exitCode = -1;
  std::string out, err;
};

// Runs a program to its end (at most limit_ms) with the event loop going,
// so that it may call back into this process.
inline Run RunProgram(const QString& program, const QStringList& args, int limit_ms = 10000) {
  QProcess p;
  p.start(program, args);
  Run r;
  if (!p.waitForStarted(5000)) return r;
  bool ended = RunUntil([&p] { return p.state() == QProcess::NotRunning; }, limit_ms);
  if (!ended) {
    p.kill();
    p.waitForFinished(2000);
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

inline Run Gdbus(const QStringList& args) { return RunProgram(QStringLiteral("gdbus"), args); }

// A child program whose standard output is read line by line.
class Child {
 public:
  ~Child() { Stop(); }
  bool Start(const QString& program, const QStringList& args) {
    p_.setProcessChannelMode(QProcess::SeparateChannels);
    p_.start(program, args);
    return p_.waitForStarted(5000);
  }
  // The next line, or empty after the limit.
  std::string Line(int limit_ms) {
    std::string line;
    RunUntil(
        [&] {
          if (p_.canReadLine()) {
            line = p_.readLine().trimmed().toStdString();
            return true;
          }
          return p_.state() == QProcess::NotRunning && !p_.canReadLine();
        },
        limit_ms);
    return line;
  }
  // The next line that holds `part`, skipping others.
  std::string LineWith(const std::string& part, int limit_ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limit_ms) {
      std::string l = Line(limit_ms - static_cast<int>(t.elapsed()));
      if (l.find(part) != std::string::npos) return l;
      if (l.empty() && p_.state() == QProcess::NotRunning) break;
    }
    return {};
  }
  void Stop() {
    if (p_.state() != QProcess::NotRunning) {
      p_.terminate();
      if (!p_.waitForFinished(3000)) {
        p_.kill();
        p_.waitForFinished(2000);
      }
    }
  }
  QProcess& process() { return p_; }

 private:
  QProcess p_;
};

}  // namespace lumora::test
