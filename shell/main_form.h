// TMainForm: the main window. It builds the widget tree as designed (own
// caption bar, four label menus, speed buttons, mode and clock area with
// the sixteen projector gauges, MGrid, status line), applies the language
// texts and the resize rule, and hands every command to whoever owns it.
// Every control carries its design name as objectName.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "shell/app_state.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTimer;
class QToolButton;

namespace lumora {

class CaptionBar;
enum class CaptionButton : int;
class CueGrid;

// A label of the menu bar; a click opens its menu.
class MenuLabel;

class TMainForm : public QWidget {
  Q_OBJECT
 public:
  explicit TMainForm(ShellState& state, QWidget* parent = nullptr);

  CueGrid* MGrid() const { return grid_; }
  QLabel* MessageBar() const { return messageBar_; }
  QLabel* FileNameBar() const { return fileNameBar_; }
  QLabel* WaveNameBar() const { return waveNameBar_; }
  QLabel* CueanzBar() const { return cueanzBar_; }
  QLabel* UhrPanel() const { return uhrPanel_; }
  QLabel* PanelClksrc() const { return panelClksrc_; }
  QLabel* ClkPanel() const { return clkPanel_; }
  QTimer* DispTimer() const { return dispTimer_; }
  CaptionBar* KSTransForm1() const { return caption_; }
  QMenu* PopupDatei() const { return popupDatei_; }
  QMenu* PopupEdit() const { return popupEdit_; }
  QMenu* PopupBlock() const { return popupBlock_; }
  QMenu* PopupTools() const { return popupTools_; }
  // A menu entry or button by its control name.
  QAction* Entry(const char* name) const;
  QToolButton* Button(const char* name) const;

  // Start-up pieces.
  void CreateProjectorControls();
  void SetBaseColumnWidths();
  void ApplyLanguageTexts(UiLanguage lang);  // captions and hints
  void SetModeButtonsEnabled(bool enabled);
  void ShowFileName(const std::string& path);  // " " + the name without folder
  void ShowCueCount(int count);                // "[%4.4d]"

  // The resize rule: column widths and projector spacing for the width.
  void FormResize();
  // The caption bar's buttons 3 (minimise) to 6 (close).
  void KSTransForm1ButtonClick(CaptionButton button);
  // The label menus; nothing opens in Play mode except the help menu.
  void MenuDateiClick();
  void MenuEditClick();
  void MenuBlockClick();
  void MenuToolClick();

  // Asked before the window closes, whatever asked it to close (caption
  // bar, Exit, Alt+X, the desktop). False keeps the program running.
  std::function<bool()> onCloseQuery;
  // Help, from the help label and F1.
  std::function<void()> onHelp;

  QWidget* ProjectorGauge(int i) const;
  QLabel* ProjectorLabel(int i) const;
  QLabel* TrayLabel(int i) const;

 signals:
  // A click on a projector's letter or slide number (the projector is the tag).
  void previewClicked(int projector);
  // The resize rule ran: the grid's slide bars hide themselves on it.
  void resized();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* BuildMenuPanel();
  void ApplyHints(UiLanguage lang);
  QWidget* BuildSpeedPanel();
  QWidget* BuildUpperArea();
  QWidget* BuildStatusLine();
  QAction* AddEntry(QMenu* menu, const char* name, bool enabled);
  QToolButton* AddSpeedButton(QWidget* parent, const char* name, int x, int icon, const char* text);
  void OpenMenuAt(QWidget* label, QMenu* menu);
  Qt::Edges EdgesAt(const QPoint& p) const;

  ShellState& state_;
  CaptionBar* caption_ = nullptr;
  CueGrid* grid_ = nullptr;
  QLabel* messageBar_ = nullptr;
  QLabel* fileNameBar_ = nullptr;
  QLabel* waveNameBar_ = nullptr;
  QLabel* cueanzBar_ = nullptr;
  QLabel* uhrPanel_ = nullptr;
  QLabel* panelClksrc_ = nullptr;
  QLabel* clkPanel_ = nullptr;
  QWidget* panelGauge_ = nullptr;
  QTimer* dispTimer_ = nullptr;
  QMenu* popupDatei_ = nullptr;
  QMenu* popupEdit_ = nullptr;
  QMenu* popupBlock_ = nullptr;
  QMenu* popupTools_ = nullptr;
  MenuLabel* menuDatei_ = nullptr;
  MenuLabel* menuEdit_ = nullptr;
  MenuLabel* menuBlock_ = nullptr;
  MenuLabel* menuTool_ = nullptr;
  MenuLabel* menuHilfe_ = nullptr;
  std::array<QProgressBar*, 16> gauges_{};
  std::array<QLabel*, 16> projectorLabels_{};
  std::array<QLabel*, 16> trayLabels_{};
  bool closing_ = false;
};

}  // namespace lumora
