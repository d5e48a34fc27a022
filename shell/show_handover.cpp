#include "shell/show_handover.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include "platform/single_instance.h"
#include "shell/shell_program.h"

namespace lumora {

QString ShowHandoverArgument(const QString& show) {
  return QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(show).absoluteFilePath()).toEncoded());
}

QString ShowFromHandoverArgument(const QString& argument) {
  const QUrl url = QUrl::fromEncoded(argument.toLatin1(), QUrl::StrictMode);
  if (!url.isValid() || !url.isLocalFile()) return {};
  return url.toLocalFile();
}

bool HandShowToRunningInstance(const QString& socketPath, const QString& show, int timeoutMs) {
  return SendToRunningInstance(socketPath, QString::fromLatin1(kOpenShowVerb), ShowHandoverArgument(show), timeoutMs) ==
         Handover::Taken;
}

void AcceptHandedShows(SingleInstanceServer& server, ShellProgram& program) {
  QObject::connect(&server, &SingleInstanceServer::requestReceived, &program,
                   [&program](const QString& verb, const QString& argument) {
                     if (verb != QLatin1String(kOpenShowVerb)) return;
                     const QString show = ShowFromHandoverArgument(argument);
                     if (show.isEmpty()) return;
                     QTimer::singleShot(0, &program, [&program, show] { program.OpenHandedShow(show); });
                   });
}

}  // namespace lumora
