// DDE's server and client conversations on the user's session D-Bus.
// A DDE service and topic become a bus name and the object /EEI; a poke of
// an item with text is the method Poke(s item, s text) of the interface
// net.lumora.Dde, a request is Request(s item) -> s. Item names and texts
// pass as they are, so either side can be played by any program that
// honours them (gdbus included).
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lumora {

inline constexpr const char* DdeInterfaceName = "net.lumora.Dde";
inline constexpr const char* DdeObjectPath = "/EEI";
inline constexpr const char* AVClientBusName = "net.lumora.AVClient";
inline constexpr const char* CadenzBusName = "net.lumora.cadenzAV";
// The errors a poke or request can answer with.
inline constexpr const char* DdeUnknownItemError = "net.lumora.Dde.UnknownItem";
inline constexpr const char* DdeBadValueError = "net.lumora.Dde.BadValue";

// What a server's item handler answers: nothing (done), or an error name
// and its text.
struct DdeAnswer {
  std::string ErrorName;  // empty: done
  std::string ErrorText;
  std::string Value;  // a request's text
};

// The server object at /EEI. Handlers run on the thread of the event loop
// (the main thread), one transaction at a time.
class DdeServerObject : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "net.lumora.Dde")
 public:
  using PokeHandler = std::function<DdeAnswer(const std::string& item, const std::string& text)>;
  using RequestHandler = std::function<DdeAnswer(const std::string& item)>;

  DdeServerObject(PokeHandler poke, RequestHandler request, QObject* parent = nullptr);

 public slots:
  void Poke(const QString& item, const QString& text);
  QString Request(const QString& item);

 private:
  PokeHandler poke_;
  RequestHandler request_;
};

// Registers an object at path and then takes the bus name (both on the
// session bus). False with the reason when there is no session bus or the
// name belongs to someone else.
bool PublishOnSessionBus(const QString& bus_name, const QString& path, QObject* object, QString* reason);

// A client conversation with another program's /EEI.
class DdeClient {
 public:
  // Runs when a request ends: whether the name's owner answered within the
  // limit, and its text.
  using RequestDone = std::function<void(bool answered, const std::string& text)>;

  explicit DdeClient(QString bus_name);
  ~DdeClient();
  // Sends a request of `item` and returns at once, so that a peer that
  // hangs never holds up the event loop; done runs from the event loop when
  // the answer came, the name has no owner, or limit_ms passed. It does
  // not run once the client is gone.
  void Request(const QString& item, int limit_ms, RequestDone done);
  // Sends the poke without waiting; the answer, if any, is dropped, and the
  // call is given up after limit_ms.
  void Poke(const QString& item, const QString& text, int limit_ms);

 private:
  QString busName_;
  // Owns the watchers of requests under way.
  std::unique_ptr<QObject> pending_;
};

}  // namespace lumora
