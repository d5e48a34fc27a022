// The manual: HTML pages from docs/, shown in a window of the program.
#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace lumora {

// The folder holding index.html: $LUMORA_DOCS when set, else docs/ next to
// the program's folder, else the docs folder of the source tree it was
// built from. Empty when none holds the manual.
QString FindManualFolder();

class HelpViewer : public QWidget {
  Q_OBJECT
 public:
  explicit HelpViewer(QString manualFolder, QWidget* parent = nullptr);
  // Shows the contents page (index.html); false when there is none.
  bool ShowContents();
  QTextBrowser* Browser() const { return browser_; }

 private:
  QString folder_;
  QTextBrowser* browser_;
};

}  // namespace lumora
