/*
 * Carries D-Bus calls to a ScriptHost and tells scripts what has changed. The simple commands pass
 * the host's refusal text to Answer, which makes an error reply of it and looks for changes at
 * once. Open does the same from a callback, because its result can come later. A change is found
 * by comparing a fresh Snapshot with the last one, after a command or on the timer.
 */
#include "dde/lumora_script.h"
#include "show/clock_source.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>

namespace lumora {

LumoraScriptObject::LumoraScriptObject(ScriptHost& host, QObject* parent) : QObject(parent), host_(host) {
  // Filled before the timer starts, so that the first look announces only what moved since. The
  // host is called from here already and must be able to answer.
  announced_ = Snapshot();
  // Changes come from everywhere in the program (keys, menus, the clock);
  // a look five times a second finds them all without hooks in each.
  connect(&poll_, &QTimer::timeout, this, &LumoraScriptObject::AnnounceChanges);
  poll_.start(200);
}

QVariantMap LumoraScriptObject::Snapshot() {
  QVariantMap m;
  // fromValue keeps the uchar, so the signal carries the same D-Bus type as the property; a plain
  // insert would make it an int.
  m.insert(QStringLiteral("ClockSource"), QVariant::fromValue(clockSource()));
  m.insert(QStringLiteral("Mode"), mode());
  m.insert(QStringLiteral("ProjectorsActive"), projectorsActive());
  m.insert(QStringLiteral("CurrentRow"), currentRow());
  m.insert(QStringLiteral("CueCount"), cueCount());
  m.insert(QStringLiteral("FileName"), fileName());
  m.insert(QStringLiteral("Modified"), modified());
  return m;
}

void LumoraScriptObject::AnnounceChanges() {
  QVariantMap now = Snapshot();
  QVariantMap changed;
  for (auto it = now.cbegin(); it != now.cend(); ++it)
    if (announced_.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
  announced_ = now;
  if (changed.isEmpty()) return;
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(LumoraObjectPath),
                                                   QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  // The new values travel in the signal itself, so the list of invalidated properties stays empty.
  signal << QString::fromLatin1(LumoraInterfaceName) << changed << QStringList();
  QDBusConnection::sessionBus().send(signal);
}

void LumoraScriptObject::Answer(const std::string& refusal, const char* error) {
  // Success needs no reply here: Qt sends the empty one when the slot returns.
  if (!refusal.empty() && calledFromDBus()) sendErrorReply(QString::fromLatin1(error), QString::fromStdString(refusal));
  AnnounceChanges();
}

void LumoraScriptObject::Open(const QString& path) {
  if (!calledFromDBus()) {
    host_.Open(path.toStdString(), [this](const OpenRefusal&) { AnnounceChanges(); });
    return;
  }
  // The answer goes out when the Open has ended, which may be after a
  // question to the user; the bus is served meanwhile.
  setDelayedReply(true);
  // message() and connection() hold only during the call, so the callback gets copies.
  QDBusMessage call = message();
  QDBusConnection bus = connection();
  host_.Open(path.toStdString(), [this, call, bus](const OpenRefusal& r) mutable {
    if (r.reason.empty()) {
      bus.send(call.createReply());
    } else {
      bus.send(call.createErrorReply(QString::fromLatin1(r.notAShow ? LumoraNotAShowError : LumoraNotAvailableError),
                                     QString::fromStdString(r.reason)));
    }
    AnnounceChanges();
  });
}
void LumoraScriptObject::Play() { Answer(host_.Play()); }
void LumoraScriptObject::Edit() { Answer(host_.Edit()); }
void LumoraScriptObject::SetProjectorsActive(bool on) { Answer(host_.SetProjectorsActive(on)); }

void LumoraScriptObject::SetClockSource(uchar source) {
  if (source >= ClockSourceCount) {
    if (calledFromDBus())
      sendErrorReply(
          QString::fromLatin1(LumoraBadValueError),
          QStringLiteral("SetClockSource takes 0 (TC ext), 1 (TC int), 2 (WAVE) or 3 (cadenz AV), not %1").arg(source));
    return;
  }
  Answer(host_.SetClockSource(source));
}

}  // namespace lumora
