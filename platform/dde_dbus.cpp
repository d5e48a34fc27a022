#include "platform/dde_dbus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>

namespace lumora {

DdeServerObject::DdeServerObject(PokeHandler poke, RequestHandler request, QObject* parent)
    : QObject(parent), poke_(std::move(poke)), request_(std::move(request)) {}

void DdeServerObject::Poke(const QString& item, const QString& text) {
  DdeAnswer a = poke_ ? poke_(item.toStdString(), text.toStdString()) : DdeAnswer{DdeUnknownItemError, "no items", {}};
  if (!a.ErrorName.empty() && calledFromDBus())
    sendErrorReply(QString::fromStdString(a.ErrorName), QString::fromStdString(a.ErrorText));
}

QString DdeServerObject::Request(const QString& item) {
  DdeAnswer a = request_ ? request_(item.toStdString()) : DdeAnswer{DdeUnknownItemError, "no items", {}};
  if (!a.ErrorName.empty()) {
    if (calledFromDBus()) sendErrorReply(QString::fromStdString(a.ErrorName), QString::fromStdString(a.ErrorText));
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

bool DdeClient::Request(const QString& item, int limit_ms, std::string& text) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusConnectionInterface* names = bus.interface();
  if (names == nullptr || !names->isServiceRegistered(busName_).value()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(busName_, QString::fromLatin1(DdeObjectPath),
                                                     QString::fromLatin1(DdeInterfaceName), QStringLiteral("Request"));
  call << item;
  QDBusMessage reply = bus.call(call, QDBus::Block, limit_ms);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  text = reply.arguments().first().toString().toStdString();
  return true;
}

void DdeClient::Poke(const QString& item, const QString& text, int limit_ms) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(busName_, QString::fromLatin1(DdeObjectPath),
                                                     QString::fromLatin1(DdeInterfaceName), QStringLiteral("Poke"));
  call << item << text;
  // The answer is not looked at; the watcher only frees the call.
  QDBusPendingCall pending = bus.asyncCall(call, limit_ms);
  auto* watcher = new QDBusPendingCallWatcher(pending);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
}

}  // namespace lumora
