// TFormatDlg: start and end time of the timecode to write onto tape, the
// Start/Stop button and the progress gauge.
#pragma once

#include <QDialog>

#include "controller/timecode_format.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace lumora {

class TFormatDlg : public QDialog {
  Q_OBJECT
 public:
  // hardware_type: asked at each tick (the gauge follows the clock for 7, 8).
  TFormatDlg(UiLanguage lang, TimecodeGeneration& generation, std::function<std::uint16_t()> hardware_type,
             QWidget* parent = nullptr);

  // Shows the dialog modally with the fields of the time form.
  void ShowFor(bool time_format_seconds);

  QLineEdit* TCvon() const { return from_; }
  QLineEdit* TCBis() const { return to_; }
  QPushButton* OKBtn() const { return ok_; }
  QPushButton* BtnCancel() const { return cancel_; }
  QProgressBar* FormatGauge() const { return gauge_; }
  QTimer* FormTimer() const { return timer_; }
  void OKBtnClick();
  void FormTimerTimer();

 protected:
  // Closing while generating stops the generation, so the controller does
  // not write timecode on with nobody watching.
  void done(int result) override;

 private:
  void ShowStopped();

  TimecodeGeneration& gen_;
  std::function<std::uint16_t()> hardwareType_;
  bool seconds_ = false;
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  QLabel* lblBis_ = nullptr;
  QProgressBar* gauge_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace lumora
