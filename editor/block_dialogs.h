// The dialogs of the Block Functions menu: the mark range, the shift
// amount (also for copies) and the block length. They are made once at
// start and keep their fields between uses. Each control carries its
// design name as objectName.
#pragma once

#include <QDialog>

#include "base/ui_language.h"
#include "editor/block_commands.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace lumora {

class TMarkBlockDlg : public QDialog {
  Q_OBJECT
 public:
  TMarkBlockDlg(UiLanguage lang, QWidget* parent = nullptr);
  // Shows the dialog for a show of cueCount cues; range follows the fields
  // as they lose the focus. True on OK.
  bool Execute(MarkRange& range, std::uint16_t cueCount);

 private:
  void MarkVonExit();
  void MarkBisExit();
  void OKBtnClick();
  QLineEdit* markVon_ = nullptr;
  QLineEdit* markBis_ = nullptr;
  MarkRange* range_ = nullptr;
  std::uint16_t count_ = 0;
};

class TShiftDlg : public QDialog {
  Q_OBJECT
 public:
  TShiftDlg(UiLanguage lang, QWidget* parent = nullptr);
  // caption: set by the caller (Shift or Copy). True on OK.
  bool Execute(ShiftValues& values, const std::string& caption, bool timeFormatSeconds);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BtnShiftSignClick();
  void BShiftEditExit();
  void ShowSign();
  QPushButton* sign_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QLabel* label_ = nullptr;
  ShiftValues* values_ = nullptr;
  bool seconds_ = false;
};

class TStretchDlg : public QDialog {
  Q_OBJECT
 public:
  TStretchDlg(UiLanguage lang, QWidget* parent = nullptr);
  // newLength gets step × the bar's position. True on OK.
  bool Execute(const StretchBar& bar, ShowTime offset, ShowTime& newLength, bool timeFormatSeconds);

 private:
  void StretchBarChange(int position);
  QLabel* panel_ = nullptr;
  QScrollBar* bar_ = nullptr;
  StretchBar setup_;
  ShowTime offset_ = 0;
  ShowTime newLength_ = 0;
  bool seconds_ = false;
};

}  // namespace lumora
