/*
 * Carries item pokes and requests over the session D-Bus in both directions. PublishOnSessionBus
 * exports an object such as DdeServerObject, whose slots hand the text to a handler and turn its
 * DdeAnswer into a reply or a D-Bus error. DdeClient makes the matching calls asynchronously, so
 * its results need a running event loop. Requests hang on the client's pending_ object and end
 * with it, while pokes stand alone.
 */
#include "platform/dde_dbus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QTimer>

namespace lumora {

DdeServerObject::DdeServerObject(PokeHandler poke, RequestHandler request, QObject* parent)
    : QObject(parent), poke_(std::move(poke)), request_(std::move(request)) {}

void DdeServerObject::Poke(const QString& item, const QString& text) {
  DdeAnswer a = poke_ ? poke_(item.toStdString(), text.toStdString()) : DdeAnswer{DdeUnknownItemError, "no items", {}};
  // An error reply needs the D-Bus message being served; when the slot is called directly from the
  // program there is none, and the error is dropped.
  if (!a.ErrorName.empty() && calledFromDBus())
    sendErrorReply(QString::fromStdString(a.ErrorName), QString::fromStdString(a.ErrorText));
}

QString DdeServerObject::Request(const QString& item) {
  DdeAnswer a = request_ ? request_(item.toStdString()) : DdeAnswer{DdeUnknownItemError, "no items", {}};
  if (!a.ErrorName.empty()) {
    if (calledFromDBus()) sendErrorReply(QString::fromStdString(a.ErrorName), QString::fromStdString(a.ErrorText));
    // After sendErrorReply Qt ignores the slot's return value, so the caller on the bus gets the
    // error and not an empty text.
    return {};
  }
  return QString::fromStdString(a.Value);
}

bool PublishOnSessionBus(const QString& bus_name, const QString& path, QObject* object, QString* reason) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    if (reason) *reason = bus.lastError().message();
    return false;
  }
  // The object goes up before the name, so that a peer that sees the name appear already finds the
  // object to call.
  if (!bus.registerObject(
          path, object,
          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals)) {
    if (reason) *reason = QStringLiteral("the object %1 is taken").arg(path);
    return false;
  }
  if (!bus.registerService(bus_name)) {
    if (reason) *reason = bus.lastError().message();
    return false;
  }
  return true;
}

DdeClient::DdeClient(QString bus_name) : busName_(std::move(bus_name)), pending_(std::make_unique<QObject>()) {}

// Deleting pending_ deletes the request watchers and cancels the timers tied to it, which is what
// keeps a done callback from running afterwards.
DdeClient::~DdeClient() = default;

void DdeClient::Request(const QString& item, int limit_ms, RequestDone done) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    // Told from the event loop too, as every other outcome is.
    QTimer::singleShot(0, pending_.get(), [done = std::move(done)] { done(false, {}); });
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(busName_, QString::fromLatin1(DdeObjectPath),
                                                     QString::fromLatin1(DdeInterfaceName), QStringLiteral("Request"));
  call << item;
  // A name without an owner is answered by the bus at once with an error.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, limit_ms), pending_.get());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, pending_.get(), [watcher, done = std::move(done)] {
    watcher->deleteLater();
    const QDBusMessage reply = watcher->reply();
    // A timeout, a name without an owner and the peer's own error (an unknown item, say) all count
    // as not answered. A reply holding an empty text still counts as answered.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
      done(false, {});
      return;
    }
    done(true, reply.arguments().first().toString().toStdString());
  });
}

void DdeClient::Poke(const QString& item, const QString& text, int limit_ms) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(busName_, QString::fromLatin1(DdeObjectPath),
                                                     QString::fromLatin1(DdeInterfaceName), QStringLiteral("Poke"));
  call << item << text;
  // The answer is not looked at; the watcher only frees the call.
  QDBusPendingCall pending = bus.asyncCall(call, limit_ms);
  // No parent here, unlike in Request: a poke sent just before the client is destroyed keeps its
  // watcher, which deletes itself when the call ends.
  auto* watcher = new QDBusPendingCallWatcher(pending);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
}

}  // namespace lumora
