// TPreViewDlg: one projector alone bright, its tray stepped with + and -
// or sent to any of its 81 positions from the 9 × 9 grid.
#pragma once

#include <QDialog>
#include <array>

#include "controller/preview.h"

class QLabel;
class QPushButton;
class QSlider;
class QTableWidget;
class QToolButton;

namespace lumora {

class TPreViewDlg : public QDialog {
  Q_OBJECT
 public:
  TPreViewDlg(UiLanguage lang, PreviewSession& session, QWidget* parent = nullptr);

  // Shows the dialog modally for projector p.
  void ShowFor(int projector);

  QToolButton* Letter(int p) const { return letters_[static_cast<std::size_t>(p)]; }
  QTableWidget* PreViewGrid() const { return grid_; }
  QLabel* PreViewLabel() const { return label_; }
  QPushButton* PlusBtn() const { return plus_; }
  QPushButton* MinusBtn() const { return minus_; }
  QSlider* PreViewSlider() const { return slider_; }
  QPushButton* OKBtn() const { return ok_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // The dialog sees the keys first, also those meant for the grid.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool HandleKey(QKeyEvent* event);
  void LetterClick(int p);
  void Refresh();

  PreviewSession& session_;
  bool updating_ = false;
  QWidget* alpha_ = nullptr;
  std::array<QToolButton*, 16> letters_{};
  QTableWidget* grid_ = nullptr;
  QLabel* label_ = nullptr;
  QPushButton* minus_ = nullptr;
  QPushButton* plus_ = nullptr;
  QSlider* slider_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace lumora
