#include "platform/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <cerrno>
#include <cstring>

namespace lumora {

namespace {

constexpr char RaiseVerb[] = "raise";
constexpr char TakenReply[] = "ok\n";         // lets the asking side end without waiting out its limit
constexpr char UnknownReply[] = "unknown\n";  // a verb this program does not know
constexpr int LongestRequest = 64 * 1024;
// Connections served at once; more wait in the kernel's queue, where they
// cost no descriptor. A start asks once and goes, so a few are plenty.
constexpr int MaxConnections = 8;
// Connections accepted but not yet served.
constexpr int MaxPendingConnections = 2;
// A connection that has sent no request this long is closed.
constexpr int IdleConnectionMs = 3000;
// How often a server that stopped listening (an accept that failed, say
// for want of descriptors, closes it) tries to listen again.
constexpr int ListenAgainMs = 1000;

// Empty when path is a real folder (no link) of this user that no one else
// may write; else what is wrong with it.
std::string CheckPrivateFolder(const std::string& path, bool needOwnerOnly) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return path + " is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
  if (st.st_uid != ::geteuid()) return path + " belongs to user " + std::to_string(st.st_uid);
  if (needOwnerOnly ? (st.st_mode & 077) != 0 : (st.st_mode & 022) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return path + " may be changed by other users (mode " + mode + ")";
  }
  return {};
}

}  // namespace

QString SingleInstanceFolder(std::string* problem) {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && CheckPrivateFolder(runtime.toStdString(), false).empty()) return runtime;
  // A folder of our own in the temporary folder, made private when new. A
  // name another user made first is refused, never used.
  const std::string own = QDir::tempPath().toStdString() + "/lumora-" + std::to_string(::geteuid());
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
    if (problem) *problem = own + ": " + std::strerror(errno);
    return {};
  }
  const std::string wrong = CheckPrivateFolder(own, true);
  if (!wrong.empty()) {
    if (problem) *problem = wrong;
    return {};
  }
  return QString::fromStdString(own);
}

QString SingleInstanceSocketName(const QString& settingsFolder) {
  QByteArray hash =
      QCryptographicHash::hash(QDir::cleanPath(QDir(settingsFolder).absolutePath()).toUtf8(), QCryptographicHash::Sha1)
          .toHex()
          .left(12);
  return QStringLiteral("lumora-lmr32-%1-%2").arg(::geteuid()).arg(QString::fromLatin1(hash));
}

QString SingleInstanceSocketPath(const QString& settingsFolder, std::string* problem) {
  const QString folder = SingleInstanceFolder(problem);
  if (folder.isEmpty()) return {};
  return folder + QLatin1Char('/') + SingleInstanceSocketName(settingsFolder);
}

long PeerUserId(int socketDescriptor) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (socketDescriptor < 0 || ::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
  return static_cast<long>(cred.uid);
}

Handover SendToRunningInstance(const QString& socketPath, const QString& verb, const QString& argument, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  // A socket file nobody listens on is refused at once: a stale one.
  if (!socket.waitForConnected(timeoutMs)) return Handover::NobodyListens;
  // Whoever listens must be this user's program; another's learns nothing.
  if (PeerUserId(static_cast<int>(socket.socketDescriptor())) != static_cast<long>(::geteuid())) {
    socket.abort();
    return Handover::ForeignPeer;
  }
  // Someone listens, so a program runs, even if it is still starting and
  // reads the request only once its window is up; the request waits in
  // the socket until then.
  QByteArray line = verb.toUtf8();
  if (!argument.isEmpty()) line += ' ' + argument.toUtf8();
  line.replace('\n', ' ');
  socket.write(line + '\n');
  socket.waitForBytesWritten(timeoutMs);
  while (!socket.canReadLine() && socket.waitForReadyRead(timeoutMs)) {
  }
  return Handover::Taken;
}

bool AskRunningInstanceToRaise(const QString& socketPath, int timeoutMs) {
  return SendToRunningInstance(socketPath, QString::fromLatin1(RaiseVerb), {}, timeoutMs) == Handover::Taken;
}

InstanceStart BecomeFirstInstance(SingleInstanceServer& server, const QString& socketPath, int timeoutMs) {
  if (socketPath.isEmpty()) {
    // SingleInstanceSocketPath said why; the caller passes that on.
    std::string problem;
    SingleInstanceFolder(&problem);
    server.SetProblem(problem);
    return InstanceStart::Unsafe;
  }
  QLockFile lock(socketPath + QStringLiteral(".lock"));
  // Held only while asking and starting to listen; a start that cannot
  // get it in time goes on without it rather than not at all.
  lock.tryLock(timeoutMs);
  switch (SendToRunningInstance(socketPath, QString::fromLatin1(RaiseVerb), {}, timeoutMs)) {
    case Handover::Taken: return InstanceStart::HandedOver;
    case Handover::ForeignPeer:
      server.SetProblem(socketPath.toStdString() + " is held by a program of another user");
      return InstanceStart::Unsafe;
    case Handover::NobodyListens: break;
  }
  server.Listen(socketPath);
  return InstanceStart::First;
}

std::string UnsafeInstanceText(UiLanguage lang, const std::string& problem) {
  return PickText(lang,
                  "Lumora kann nicht pr\xC3\xBC"
                  "fen, ob es schon l\xC3\xA4uft, und l\xC3\xA4uft darum allein weiter:\r",
                  "Lumora cannot check whether it runs already, so it runs on its own:\r",
                  "Lumora kan niet nagaan of het al draait en draait daarom op zichzelf:\r") +
         problem;
}

SingleInstanceServer::SingleInstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  server_->setMaxPendingConnections(MaxPendingConnections);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstanceServer::OnConnection);
  listenAgain_.setInterval(ListenAgainMs);
  connect(&listenAgain_, &QTimer::timeout, this, [this] {
    if (!server_->isListening()) Listen(path_);
  });
}

bool SingleInstanceServer::Listen(const QString& socketPath) {
  path_ = socketPath;
  listenAgain_.start();
  if (server_->listen(socketPath)) return true;
  // Nobody answered on it (the caller asked first), so the file is stale.
  QLocalServer::removeServer(socketPath);
  return server_->listen(socketPath);
}

void SingleInstanceServer::OnConnection() {
  while (served_ < MaxConnections) {
    QLocalSocket* socket = server_->nextPendingConnection();
    if (socket == nullptr) break;
    ++served_;
    connect(socket, &QObject::destroyed, this, [this] {
      --served_;
      OnConnection();  // one of those waiting may come now
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A start asks at once; one that says nothing holds a descriptor only
    // for a moment.
    QTimer::singleShot(IdleConnectionMs, socket, [socket] {
      socket->abort();
      socket->deleteLater();
    });
    // Only this user's own programs are heard.
    if (PeerUserId(static_cast<int>(socket->socketDescriptor())) != static_cast<long>(::geteuid())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      while (socket->canReadLine()) OnRequest(socket, socket->readLine());
      // A line without its end that grows without bound is no request.
      if (socket->bytesAvailable() > LongestRequest) socket->abort();
    });
  }
}

void SingleInstanceServer::OnRequest(QLocalSocket* socket, const QByteArray& line) {
  QString text = QString::fromUtf8(line).trimmed();
  const int space = text.indexOf(QLatin1Char(' '));
  const QString verb = space < 0 ? text : text.left(space);
  const QString argument = space < 0 ? QString() : text.mid(space + 1);
  const bool known = verb == QLatin1String(RaiseVerb) || verb == QLatin1String(OpenShowVerb);
  socket->write(known ? TakenReply : UnknownReply);
  socket->flush();
  emit requestReceived(verb, argument);
  if (verb == QLatin1String(RaiseVerb)) emit raiseRequested();
}

}  // namespace lumora
