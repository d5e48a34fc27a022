#include "shell/show_handover.h"

#include <unistd.h>
#include <QApplication>
#include <QByteArray>
#include <QTimer>

#include <string>

#include "platform/single_instance.h"
#include "shell/shell_program.h"

namespace lumora {

namespace {

constexpr char FileUrlStart[] = "file://";
// How often a show that waits for an open box tries again.
constexpr int WaitForBoxMs = 200;

std::string AbsolutePath(const std::string& show) {
  if (!show.empty() && show.front() == '/') return show;
  std::string here(4096, '\0');
  if (::getcwd(here.data(), here.size()) == nullptr) return show;
  here.resize(std::char_traits<char>::length(here.c_str()));
  return here + (here.size() > 1 ? "/" : "") + show;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// What an encoded file URL may hold: letters, digits, the marks that need
// no encoding, '/' and complete %XX escapes.
bool WellEncoded(const QByteArray& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return false;
      if (!IsHex(text[i + 1]) || !IsHex(text[i + 2])) return false;
      i += 2;
      continue;
    }
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

QString ShowHandoverArgument(const std::string& show) {
  const std::string path = AbsolutePath(show);
  const QByteArray encoded = QByteArray(path.data(), static_cast<qsizetype>(path.size())).toPercentEncoding("/");
  return QString::fromLatin1(FileUrlStart) + QString::fromLatin1(encoded);
}

std::string ShowFromHandoverArgument(const QString& argument) {
  const QByteArray text = argument.toLatin1();
  if (!text.startsWith(FileUrlStart)) return {};
  const QByteArray path = text.mid(static_cast<qsizetype>(sizeof FileUrlStart - 1));
  if (!path.startsWith('/') || !WellEncoded(path)) return {};
  const QByteArray bytes = QByteArray::fromPercentEncoding(path);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool HandShowToRunningInstance(const QString& socketPath, const std::string& show, int timeoutMs) {
  return SendToRunningInstance(socketPath, QString::fromLatin1(OpenShowVerb), ShowHandoverArgument(show), timeoutMs) ==
         Handover::Taken;
}

// Holds the newest show handed over until it can be opened: at once when
// no question or box is open, else once the last one closed. Requests that
// come meanwhile replace the one waiting, so a flood of them opens one
// show and keeps one name.
class HandedShows : public QObject {
 public:
  explicit HandedShows(ShellProgram& program) : QObject(&program), program_(program) {
    retry_.setSingleShot(true);
    retry_.setInterval(WaitForBoxMs);
    connect(&retry_, &QTimer::timeout, this, [this] { OpenWaiting(); });
  }

  void Take(std::string show) {
    waiting_ = std::move(show);
    if (!retry_.isActive()) retry_.start(0);
  }

 private:
  void OpenWaiting() {
    if (waiting_.empty()) return;
    // Never a second box over an open one, nor a show opened from inside
    // another show's question.
    if (opening_ || QApplication::activeModalWidget() != nullptr) {
      retry_.start(WaitForBoxMs);
      return;
    }
    const std::string show = std::move(waiting_);
    waiting_.clear();
    opening_ = true;
    program_.OpenHandedShow(show);
    opening_ = false;
    if (!waiting_.empty()) retry_.start(0);
  }

  ShellProgram& program_;
  QTimer retry_;
  std::string waiting_;
  bool opening_ = false;
};

void AcceptHandedShows(SingleInstanceServer& server, ShellProgram& program) {
  auto* shows = new HandedShows(program);
  QObject::connect(&server, &SingleInstanceServer::requestReceived, shows,
                   [shows](const QString& verb, const QString& argument) {
                     if (verb != QLatin1String(OpenShowVerb)) return;
                     std::string show = ShowFromHandoverArgument(argument);
                     if (show.empty()) return;
                     shows->Take(std::move(show));
                   });
}

}  // namespace lumora
