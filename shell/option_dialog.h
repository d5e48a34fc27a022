// TOptionDlg: the options dialog. It shows the settings, lets them be
// changed, and on OK or Save hands them back into the settings; the main
// window's command decides what follows (redraw, file, controller).
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>

#include "base/ui_language.h"
#include "shell/options.h"
#include "timecode/timecode_settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace lumora {

class TOptionDlg : public QDialog {
  Q_OBJECT
 public:
  // The result of Save (OK is QDialog::Accepted, Cancel Rejected).
  static constexpr int SaveResult = 2;

  TOptionDlg(UiLanguage lang, QWidget* parent = nullptr);

  // FormShow: the controls from the settings. cadenzAvailable: whether the
  // main window offers the cadenz AV clock source. The dialog then opens in
  // the middle of the screen.
  void FormShow(const Settings& settings, int openComPort, bool cadenzAvailable);
  // What OK or Save hand back.
  OptionValues Values() const;
  // The [Timecode] group (lumora.ini): the settings in use (nullopt: the
  // group is disabled, nobody follows time code) and the latency
  // correction the LTC input's sound server reports (nullopt: no input).
  void FormShowTimecode(const std::optional<TimecodeSettings>& settings, std::optional<std::int64_t> latency_us);
  // The group's values; nullopt with the group's message shown when one
  // of them is not valid (OK and Save then keep the dialog open).
  std::optional<TimecodeSettings> TimecodeValues();

  void SpinButton1DownClick();
  void SpinButton1UpClick();
  void XAdrSpinDownClick();
  void XAdrSpinUpClick();
  void ComBoxClick();
  void SpeedButton1Click();
  void TCext2Click(int source);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The steps of building the dialog, top to bottom as it is laid out.
  void SetUpWindow();
  void AddTimecodeAndPortGroups();
  void AddVexioGroup();
  void AddAutoplayAndTolerance();
  void AddTimeFormatGroup();
  void AddClockSourceChoice();
  void AddTimecodeGroup();
  void AddButtons();
  // OK and Save: closes with result once the [Timecode] group is valid.
  void Finish(int result);
  void ApplyCaptions(UiLanguage lang);
  void CentreOnScreen();

  QWidget* SpinButton(const char* name, std::function<void()> up, std::function<void()> down);
  QButtonGroup* RadioGroup(const char* name, const char* title, std::initializer_list<const char*> items,
                           QWidget** box);
  void ShowTolerance();

  QButtonGroup* tcin_ = nullptr;
  QButtonGroup* com_ = nullptr;
  QButtonGroup* sec_ = nullptr;
  QWidget* xAdrSpin_ = nullptr;
  QLabel* xAdrPanel_ = nullptr;
  QCheckBox* autoCheck_ = nullptr;
  QLabel* lbltct_ = nullptr;
  QLabel* optClkSrc_ = nullptr;
  QMenu* popupPreClkSrc_ = nullptr;
  QWidget* timecodeBox_ = nullptr;
  QComboBox* ltcInput_ = nullptr;
  QLineEdit* ltcDevice_ = nullptr;
  QLineEdit* ltcOffset_ = nullptr;
  QComboBox* ltcFps_ = nullptr;
  QLineEdit* ltcOut_ = nullptr;
  QComboBox* ltcOutFps_ = nullptr;
  QLabel* ltcLatency_ = nullptr;
  QLabel* ltcProblem_ = nullptr;
  UiLanguage language_;
  int tolerance_ = 0;
  int clockSource_ = 0;
  int addressIndex_ = 0;
};

}  // namespace lumora
