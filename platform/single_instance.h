// One running lmr32 per user and settings folder. The first start listens
// on a local socket; a later start connects, asks the first to come to the
// front and ends. The socket name is derived from the user id and the
// settings folder, so runs with separate LUMORA_HOME folders (tests) do not
// meet each other.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace lumora {

// Full path of the socket for this user and settings folder.
QString SingleInstanceSocketPath(const QString& settingsFolder);

// True when a running instance took the request to come forward; waits at
// most timeoutMs for it.
bool AskRunningInstanceToRaise(const QString& socketPath, int timeoutMs);

class SingleInstanceServer : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstanceServer(QObject* parent = nullptr);
  // Starts listening; a stale socket file of an ended run is replaced.
  bool Listen(const QString& socketPath);

 signals:
  void raiseRequested();

 private:
  void OnConnection();
  QLocalServer* server_;
};

}  // namespace lumora
