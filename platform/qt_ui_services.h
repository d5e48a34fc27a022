// Message boxes and file dialogs of the running program, on Qt dialogs.
#pragma once

#include <QString>

#include "base/ui_language.h"
#include "base/ui_services.h"

class QTranslator;
class QWidget;

namespace lumora {

class QtMessageBoxService : public MessageBoxService {
 public:
  QtMessageBoxService(QWidget* parent, UiLanguage lang, QString title)
      : parent_(parent), lang_(lang), title_(std::move(title)) {}
  MsgAnswer ShowMessage(MsgKind kind, MsgButtons buttons, const std::string& text) override;

 private:
  QWidget* parent_;
  UiLanguage lang_;
  QString title_;
};

class QtFileDialogService : public FileDialogService {
 public:
  explicit QtFileDialogService(QWidget* parent) : parent_(parent) {}
  std::string OpenFile(const FileDialogRequest& request) override;
  std::string SaveFile(const FileDialogRequest& request) override;

 private:
  std::string Run(const FileDialogRequest& request, bool save);
  QWidget* parent_;
};

// Loads Qt's own texts (file dialog, standard buttons) for the language
// into translator; false when they are not installed (English stays).
bool LoadQtTranslations(QTranslator& translator, UiLanguage lang);

// "Desc(*.EXT)|*.EXT|..." as Qt name filters; the pattern is offered in
// upper and lower case, since Linux names are case-sensitive.
QStringList QtNameFilters(const std::string& filter);

}  // namespace lumora
