// TMemoryDlg: the controller's memory directory, one row per slot, and the
// transmit button that uploads the show into the selected slot.
#pragma once

#include <QDialog>
#include <functional>

#include "controller/memory_image.h"

class QProgressBar;
class QPushButton;
class QTableWidget;

namespace lumora {

class TMemoryDlg : public QDialog {
  Q_OBJECT
 public:
  TMemoryDlg(UiLanguage lang, QWidget* parent = nullptr);

  // Fills the grid from the directory and shows the dialog modally. While
  // it is open, OKBtn hands the selected row (1 .. slots) to transmit; true
  // closes the dialog.
  void ShowDirectory(const MemoryDirectory& dir, const std::function<bool(int row)>& transmit);

  void SetGauge(int value, int maximum);

  QTableWidget* MemGrid() const { return grid_; }
  QProgressBar* MemGauge() const { return gauge_; }
  QPushButton* OKBtn() const { return ok_; }
  QPushButton* CancelBtn() const { return cancel_; }
  void OKBtnClick();

 private:
  QTableWidget* grid_ = nullptr;
  QProgressBar* gauge_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  int rowHeight_ = 20;
  const std::function<bool(int row)>* transmit_ = nullptr;  // while ShowDirectory runs
};

}  // namespace lumora
