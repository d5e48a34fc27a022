/*
 * Finds the HTML manual on disk and shows it in a text browser window. FindManualFolder yields a
 * folder that HelpViewer can be built with, or an empty string. ShowContents turns that folder and
 * the language into search paths and loads the contents page through them; until it succeeds the
 * window is not shown.
 */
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
  candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/lumora/docs");
#ifdef LUMORA_SOURCE_DOCS
  candidates << QStringLiteral(LUMORA_SOURCE_DOCS);
#endif
  for (const QString& c : candidates) {
    // A candidate without index.html is passed over, even one from LUMORA_DOCS. The absolute path
    // keeps a relative setting valid if the working directory changes later.
    if (QFileInfo::exists(c + QStringLiteral("/index.html"))) return QDir(c).absolutePath();
  }
  return {};
}

QStringList ManualSearchFolders(const QString& manualFolder, UiLanguage language) {
  QStringList folders;
  if (manualFolder.isEmpty()) return folders;
  const char* sub = language == UiLanguage::German ? "de" : language == UiLanguage::Dutch ? "nl" : nullptr;
  if (sub != nullptr) {
    QString translated = manualFolder + QLatin1Char('/') + QLatin1String(sub);
    // For German and /m this gives /m/de, then /m; without /m/de/index.html, only /m.
    if (QFileInfo::exists(translated + QStringLiteral("/index.html"))) folders << translated;
  }
  folders << manualFolder;
  return folders;
}

HelpViewer::HelpViewer(QString manualFolder, UiLanguage language, QWidget* parent)
    : QWidget(parent, Qt::Window),
      folder_(std::move(manualFolder)),
      language_(language),
      browser_(new QTextBrowser(this)) {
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
  const QStringList folders = ManualSearchFolders(folder_, language_);
  if (folders.isEmpty()) return false;
  QString index = folders.front() + QStringLiteral("/index.html");
  // ManualSearchFolders adds the manual folder itself unchecked, so its page may be absent; the
  // window is then left as it was.
  if (!QFileInfo::exists(index)) return false;
  // The pages are opened by relative names, so that the browser looks each
  // one up along the search paths: a page the translation lacks is taken
  // from the English folder.
  browser_->setSearchPaths(folders);
  browser_->setSource(QUrl(QStringLiteral("index.html")));
  // The title can be read only once setSource has loaded the page.
  setWindowTitle(browser_->documentTitle().isEmpty() ? QStringLiteral("Lumora") : browser_->documentTitle());
  show();
  raise();
  activateWindow();
  return true;
}

}  // namespace lumora
