// TStandardProjekt: the generator's dialog, made once and keeping its
// sliders, count text and projector choice for the program run.
#pragma once

#include <QDialog>

#include "base/ui_language.h"
#include "editor/standard_show.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;

namespace lumora {

class TStandardProjekt : public QDialog, public StandardShowDialog {
  Q_OBJECT
 public:
  TStandardProjekt(UiLanguage lang, QWidget* parent = nullptr);
  bool Execute(StandardShowValues& values) override;
  // The values as the controls show them now; also updates the labels.
  StandardShowValues SliderStartTrack();

 private:
  QSlider* sliderStart_ = nullptr;
  QSlider* sliderStand_ = nullptr;
  QSlider* sliderUe_ = nullptr;
  QLineEdit* editDia_ = nullptr;
  QToolButton* speed_[3] = {};
  QLabel* lblStart_ = nullptr;
  QLabel* lblStand_ = nullptr;
  QLabel* lblUe_ = nullptr;
};

}  // namespace lumora
