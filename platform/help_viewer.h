// The manual: HTML pages from docs/, shown in a window of the program.
// The English pages sit in the manual folder itself, the German and Dutch
// translations in its de/ and nl/ subfolders; a page not translated yet is
// shown in English.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "base/ui_language.h"

class QTextBrowser;

namespace lumora {

// The folder holding index.html: $LUMORA_DOCS when set, else docs/ next to
// the program's folder (a build tree), else share/lumora/docs beside it (an
// installed program), else the docs folder of the source tree it was built
// from. Empty when none holds the manual.
QString FindManualFolder();

// Where the pages are looked up for a language, first folder first: the
// translation's folder (when it has a contents page), then the English one.
QStringList ManualSearchFolders(const QString& manualFolder, UiLanguage language);

class HelpViewer : public QWidget {
  Q_OBJECT
 public:
  explicit HelpViewer(QString manualFolder, UiLanguage language = UiLanguage::English, QWidget* parent = nullptr);
  // Shows the contents page (index.html) in the viewer's language; false
  // when there is none.
  bool ShowContents();
  QTextBrowser* Browser() const { return browser_; }

 private:
  QString folder_;
  UiLanguage language_;
  QTextBrowser* browser_;
};

}  // namespace lumora
