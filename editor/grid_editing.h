// The grid's editing wired to its widgets: the masked cell editor, single
// keys, Insert and Delete, mark clicks and drags, the six popup menus, the
// time and gap slide bars, the column hint in the status line, and the
// projectors and clock following the cursor. The rules live in
// cell_editing, grid_commands and cursor_follow; this only connects them.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "base/ui_language.h"
#include "editor/cell_editing.h"
#include "editor/cue_grid.h"
#include "editor/cursor_follow.h"
#include "editor/grid_commands.h"

class QLabel;
class QMenu;
class QScrollBar;
class QWidget;

namespace lumora {

class CueGridModel;

struct GridEditingSetup {
  CueGrid* grid = nullptr;
  CueGridModel* model = nullptr;
  CueTable* table = nullptr;
  const bool* timeFormatSeconds = nullptr;
  UiLanguage language = UiLanguage::English;
  QLabel* messageBar = nullptr;               // where the column hint goes
  ControllerLink* link = nullptr;             // the controller path and its slide numbers
  ProjectorModel* projectors = nullptr;       // what the audience sees
  ShowClock* clock = nullptr;                 // for HOME cues while following
  std::function<bool()> playMode;             // nothing follows the cursor in Play mode
  std::function<void(ShowTime)> locateClock;  // SendClockToCadenz
  StepRecorder* steps = nullptr;              // the edit history's; none: no undo
};

class GridEditing : public QObject, private CueGridEvents {
  Q_OBJECT
 public:
  // Menus and slide bars are made as children of popupParent (the main
  // window), so that they are found there by name. The owner destroys this
  // before the grid.
  GridEditing(const GridEditingSetup& setup, QWidget* popupParent);
  ~GridEditing() override;

  // The hint for the current cell, for the display timer's hint step.
  std::string CurrentHint() const;
  // When set, the display timer shows the hint; until then it is shown on
  // every cursor move.
  void SetHintFromTimer(bool fromTimer) { hintFromTimer_ = fromTimer; }
  // The projector model and clock that the cursor's steps update, once
  // the playback engine provides the program-wide ones.
  void SetFollowTargets(ProjectorModel& projectors, ShowClock& clock);
  // Hides both slide bars (on a resize of the main window).
  void HideSlideBars();

  GridCommands& Commands() { return *commands_; }

 private:
  QMenu* MakeMenu(const char* name);
  void BuildPopups();
  // CueGridEvents
  void CursorMoved(int r0, int row) override;
  void ChooseEditing(int col, int row) override;
  bool KeyPress(char key) override;
  bool KeyDown(int key) override;
  void MouseDown(Qt::MouseButton button, int col, int row) override;
  void MouseMove(int col, int row) override;
  void MouseUp() override;
  void Exit() override;
  bool EditsInPlace(int col, int row) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // What a right click on the cell opens: a popup or a slide bar.
  void OpenPopupAt(int col, int row);
  void OpenBar(QScrollBar* bar, int col, const SlideBarSetup& s);
  QPoint LowerRightCorner(int col, int row) const;

  GridEditingSetup setup_;
  QWidget* popupParent_;
  RememberedValues remembered_;
  std::unique_ptr<CellEditing> cells_;
  std::unique_ptr<GridCommands> commands_;
  std::unique_ptr<CursorFollow> follow_;
  QObject* delegate_ = nullptr;
  QMenu* popupCuetyp_ = nullptr;
  QMenu* popupPulse_ = nullptr;
  QMenu* popupLevel_ = nullptr;
  QMenu* popupRate_ = nullptr;
  QMenu* popupMask_ = nullptr;
  QMenu* popupCtrl_ = nullptr;
  QScrollBar* timeBar_ = nullptr;
  QScrollBar* gapBar_ = nullptr;
  bool hintFromTimer_ = false;
};

}  // namespace lumora
