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

// True when an instance runs (it listens on the socket); it is asked to
// come forward. Waits at most timeoutMs for each step.
bool AskRunningInstanceToRaise(const QString& socketPath, int timeoutMs);

class SingleInstanceServer;

// The whole rule at program start: when a running instance takes the
// request to come forward, returns false (this start is to end at once);
// otherwise server listens and true is returned. A lock file beside the
// socket keeps two starts at the same moment from both becoming first.
bool BecomeFirstInstance(SingleInstanceServer& server, const QString& socketPath, int timeoutMs);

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
