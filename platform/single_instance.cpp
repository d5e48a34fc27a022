#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <unistd.h>

namespace lumora {

namespace {
constexpr char kRaiseRequest[] = "raise\n";
constexpr char kRaiseReply[] = "ok\n";  // lets the asking side end without waiting out its limit
}  // namespace

QString SingleInstanceSocketPath(const QString& settingsFolder) {
  QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtime.isEmpty() || !QDir(runtime).exists()) runtime = QDir::tempPath();
  QByteArray hash = QCryptographicHash::hash(QDir::cleanPath(QDir(settingsFolder).absolutePath()).toUtf8(),
                                             QCryptographicHash::Sha1)
                        .toHex()
                        .left(12);
  return QStringLiteral("%1/lumora-lmr32-%2-%3").arg(runtime).arg(::getuid()).arg(QString::fromLatin1(hash));
}

bool AskRunningInstanceToRaise(const QString& socketPath, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  // A socket file nobody listens on is refused at once: a stale one.
  if (!socket.waitForConnected(timeoutMs)) return false;
  // Someone listens, so a program runs, even if it is still starting and
  // reads the request only once its window is up; the request waits in
  // the socket until then.
  socket.write(kRaiseRequest);
  socket.waitForBytesWritten(timeoutMs);
  while (!socket.canReadLine() && socket.waitForReadyRead(timeoutMs)) {
  }
  return true;
}

bool BecomeFirstInstance(SingleInstanceServer& server, const QString& socketPath, int timeoutMs) {
  QLockFile lock(socketPath + QStringLiteral(".lock"));
  // Held only while asking and starting to listen; a start that cannot
  // get it in time goes on without it rather than not at all.
  lock.tryLock(timeoutMs);
  if (AskRunningInstanceToRaise(socketPath, timeoutMs)) return false;
  server.Listen(socketPath);
  return true;
}

SingleInstanceServer::SingleInstanceServer(QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstanceServer::OnConnection);
}

bool SingleInstanceServer::Listen(const QString& socketPath) {
  if (server_->listen(socketPath)) return true;
  // Nobody answered on it (the caller asked first), so the file is stale.
  QLocalServer::removeServer(socketPath);
  return server_->listen(socketPath);
}

void SingleInstanceServer::OnConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      while (socket->canReadLine()) {
        if (socket->readLine() == kRaiseRequest) {
          socket->write(kRaiseReply);
          socket->flush();
          emit raiseRequested();
        }
      }
    });
  }
}

}  // namespace lumora
