// TAboutBox: the program's name and version and the last hardware found.
#pragma once

#include <QDialog>
#include <string>

#include "base/ui_language.h"

class QLabel;

namespace lumora {

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  TAboutBox(UiLanguage lang, QWidget* parent);
  // InfoClick: the version line, then shown modally with the hardware text.
  void ShowWith(const std::string& lastHardwareText);
  // Sets the texts without showing the box (FormShow's part).
  void FormShow(const std::string& lastHardwareText);

 private:
  QLabel* version_;
  QLabel* hardware_;
};

}  // namespace lumora
