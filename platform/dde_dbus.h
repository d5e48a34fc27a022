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
  explicit DdeClient(QString bus_name) : busName_(std::move(bus_name)) {}
  // Whether the name has an owner that answers a request of `item` within
  // limit_ms; its text then in text.
  bool Request(const QString& item, int limit_ms, std::string& text);
  // Sends the poke without waiting; the answer, if any, is dropped, and the
  // call is given up after limit_ms.
  void Poke(const QString& item, const QString& text, int limit_ms);

 private:
  QString busName_;
};

}  // namespace lumora
