// One running lmr32 per user and settings folder. The first start listens
// on a local socket; a later start connects, asks the first to come to the
// front and ends. The socket name is derived from the user id and the
// settings folder, so runs with separate LUMORA_HOME folders (tests) do not
// meet each other.
//
// The socket lives only in a folder that belongs to the user and that no
// one else may write: $XDG_RUNTIME_DIR when it is such a folder, else a
// folder "lumora-UID" of mode 0700 in the temporary folder ($TMPDIR or
// /tmp), made when missing and checked for owner and mode before use. Both
// sides check the other's user id (SO_PEERCRED): a start never obeys, nor
// hands anything to, a program of another user.
//
// The exchange is one line per request, "VERB[ ARGUMENT]\n" in UTF-8, and
// one reply line: "ok\n" when the request was taken, "unknown\n" for a verb
// the running program does not know (so a newer start can fall back).
// The verbs are "raise" (come to the front, restored when minimised) and
// "open" with a show as an encoded file URL (come to the front and open it).
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <string>

#include "base/ui_language.h"

class QLocalServer;
class QLocalSocket;

namespace lumora {

// The folder for the socket, checked; empty with problem set when there is
// no safe one (problem names the folder and what is wrong with it).
QString SingleInstanceFolder(std::string* problem = nullptr);

// The socket's file name (without folder) for this user and settings folder.
QString SingleInstanceSocketName(const QString& settingsFolder);

// Full path of the socket for this user and settings folder; empty (with
// problem set) when there is no safe folder for it.
QString SingleInstanceSocketPath(const QString& settingsFolder, std::string* problem = nullptr);

// The user id of the program at the other end of a connected local socket
// descriptor; -1 when it cannot be told.
long PeerUserId(int socketDescriptor);

// The verb that hands a show to the running program.
inline constexpr char OpenShowVerb[] = "open";

enum class Handover {
  NobodyListens,  // no running program (or only a stale socket file)
  Taken,          // the running program took the request
  ForeignPeer,    // another user's program listens there: nothing was sent
};

// Sends one request line to the running program, if there is one, and
// waits at most timeoutMs for each step. verb is e.g. "raise".
Handover SendToRunningInstance(const QString& socketPath, const QString& verb, const QString& argument, int timeoutMs);

// True when an instance of this user runs and took the request to come
// forward.
bool AskRunningInstanceToRaise(const QString& socketPath, int timeoutMs);

class SingleInstanceServer;

enum class InstanceStart {
  First,       // this start is the running instance now (server listens)
  HandedOver,  // a running instance took the request to come forward: end now
  Unsafe,      // no safe place or another user's socket: this start runs alone; server.Problem() says why
};

// The whole rule at program start. A lock file beside the socket keeps two
// starts at the same moment from both becoming first.
InstanceStart BecomeFirstInstance(SingleInstanceServer& server, const QString& socketPath, int timeoutMs);

// The text for an unsafe start, in the user's language.
std::string UnsafeInstanceText(UiLanguage lang, const std::string& problem);

class SingleInstanceServer : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstanceServer(QObject* parent = nullptr);
  // Starts listening; a stale socket file of an ended run is replaced.
  // It serves a few connections at a time and closes one that stays idle
  // for a few seconds; should it stop listening (an accept that failed for
  // want of descriptors ends Qt's server), it listens again within a second.
  bool Listen(const QString& socketPath);
  // Why this start runs without the single-instance link ("" when it has it).
  const std::string& Problem() const { return problem_; }
  void SetProblem(std::string problem) { problem_ = std::move(problem); }

 signals:
  void raiseRequested();
  // Any request of this user, with its verb and argument (raise included).
  void requestReceived(const QString& verb, const QString& argument);

 private:
  void OnConnection();
  void OnRequest(QLocalSocket* socket, const QByteArray& line);
  QLocalServer* server_;
  QString path_;
  // Connections being served now.
  int served_ = 0;
  QTimer listenAgain_;
  std::string problem_;
};

}  // namespace lumora
