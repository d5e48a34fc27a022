#include "platform/help_viewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace lumora {

QString FindManualFolder() {
  QStringList candidates;
  QString env = qEnvironmentVariable("LUMORA_DOCS");
  if (!env.isEmpty()) candidates << env;
  candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/../docs");
#ifdef LUMORA_SOURCE_DOCS
  candidates << QStringLiteral(LUMORA_SOURCE_DOCS);
#endif
  for (const QString& c : candidates) {
    if (QFileInfo::exists(c + QStringLiteral("/index.html"))) return QDir(c).absolutePath();
  }
  return {};
}

HelpViewer::HelpViewer(QString manualFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), folder_(std::move(manualFolder)), browser_(new QTextBrowser(this)) {
  setObjectName(QStringLiteral("HelpViewer"));
  browser_->setObjectName(QStringLiteral("HelpBrowser"));
  browser_->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  setWindowTitle(QStringLiteral("Lumora"));
  resize(640, 560);
}

bool HelpViewer::ShowContents() {
  QString index = folder_ + QStringLiteral("/index.html");
  if (folder_.isEmpty() || !QFileInfo::exists(index)) return false;
  browser_->setSearchPaths({folder_});
  browser_->setSource(QUrl::fromLocalFile(index));
  setWindowTitle(browser_->documentTitle().isEmpty() ? QStringLiteral("Lumora") : browser_->documentTitle());
  show();
  raise();
  activateWindow();
  return true;
}

}  // namespace lumora
