// TMainForm: the main window. It builds the widget tree as designed (own
// caption bar, four label menus, speed buttons, mode and clock area with
// the sixteen projector gauges, MGrid, status line), applies the language
// texts and the resize rule, and hands every command to whoever owns it.
// Every control carries its design name as objectName.
#pragma once

#include <QWidget>
#include <array>
#include <string>

#include "editor/block_menu.h"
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
class MenuBarKeyboard;

// What the window asks of the program that owns it.
class MainFormOwner {
 public:
  virtual ~MainFormOwner() = default;
  // Asked before the window closes, whatever asked it to close (caption
  // bar, Exit, Alt+X, the desktop). False keeps the program running.
  virtual bool FormCloseQuery() = 0;
  // Help, from the help label and F1.
  virtual void ShowHelp() = 0;
  // A show file dropped onto the window (not onto the grid's rows).
  virtual void ShowDropped(const std::string& /*path*/) {}
  // A file dropped onto the grid at row (the entry row below the last).
  virtual void BlockDropped(const std::string& /*path*/, int /*row*/) {}
};

// A label of the menu bar; a click opens its menu.
class MenuLabel;

// The menu entries, each under its control name (which is also its
// objectName).
struct MainFormEntries {
  // File
  QAction* Laden = nullptr;
  QAction* NeueDatei2 = nullptr;
  QAction* NewStandardProjekt1 = nullptr;
  QAction* Speichern1 = nullptr;
  QAction* Speichernals1 = nullptr;
  QAction* Drucken = nullptr;
  QAction* WAVEDateiwhlen2 = nullptr;
  QAction* Einstellungen1 = nullptr;
  QAction* FormatiereTC1 = nullptr;
  QAction* Memoryfuncs = nullptr;
  QAction* BackupDateiladen1 = nullptr;
  // The shows opened or saved last (hidden while unused).
  std::array<QAction*, 4> RecentShow{};
  QAction* Exit1 = nullptr;
  // Block Functions
  BlockMenuEntries Block;
  QAction* SichereBlock1 = nullptr;
  // Tools
  QAction* EntryPreview = nullptr;
  QAction* EntryProjection = nullptr;
  QAction* EntryToggler = nullptr;
  QAction* EntryPrisma = nullptr;
  // Help, as the keys reach it along the menu bar
  QAction* HilfeInhalt1 = nullptr;
  QAction* HilfeInfo1 = nullptr;
};

// The speed buttons, the mode and clock buttons, and the cadenz panel.
struct MainFormButtons {
  QToolButton* OpenBtn = nullptr;
  QToolButton* BtnSave = nullptr;
  QToolButton* BtnWaveSelect = nullptr;
  QToolButton* BtnOption = nullptr;
  QToolButton* BtnDruck = nullptr;
  QToolButton* BtnInfo = nullptr;
  QWidget* cadenzPanel = nullptr;  // shown only while cadenz AV is connected
  QToolButton* BtnTimeToLoc = nullptr;
  QToolButton* BtnPrepare = nullptr;
  QToolButton* BtnWnd = nullptr;
  QToolButton* BtnInsert = nullptr;
  QToolButton* ExitBtn = nullptr;
  QToolButton* BtnEdit = nullptr;
  QToolButton* BtnPlay = nullptr;
  QToolButton* BtnSync = nullptr;
  QToolButton* BtnResetClk = nullptr;
  QToolButton* BtnClkChg = nullptr;
};

class TMainForm : public QWidget {
  Q_OBJECT
 public:
  TMainForm(ShellState& state, MainFormOwner& owner, QWidget* parent = nullptr);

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
  QMenu* PopupHilfe() const { return popupHilfe_; }
  MenuBarKeyboard& MenuKeys() { return *menuKeys_; }
  // The four labels of the menu bar.
  QLabel* MenuDatei() const;
  QLabel* MenuEdit() const;
  QLabel* MenuBlock() const;
  QLabel* MenuTool() const;
  QLabel* MenuHilfe() const;
  const MainFormEntries& Entries() const { return entries_; }
  const MainFormButtons& Buttons() const { return buttons_; }
  // A menu entry or button by its control name (for tests and tools that
  // know the controls only by name).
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
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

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
  MainFormOwner& owner_;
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
  QMenu* popupHilfe_ = nullptr;
  MenuBarKeyboard* menuKeys_ = nullptr;
  MainFormEntries entries_;
  MainFormButtons buttons_;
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
