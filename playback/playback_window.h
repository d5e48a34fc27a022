// The playback engine on lmr32's main window: the mode buttons, the clock
// buttons and source popup, the keys of playback (Esc, Alt+P, Alt+Y, Enter
// in Play mode, F6, F8, F9), and the view that writes the engine's output
// into the window's labels, gauges and grid. Holds no logic of its own.
#pragma once

#include <QObject>
#include <map>

#include "playback/playback_engine.h"

class QMenu;
class QShortcut;
class QWidget;

namespace lumora {

class TMainForm;
struct ShellState;

class PlaybackWindow final : public QObject, public PlaybackView {
  Q_OBJECT
 public:
  PlaybackWindow(TMainForm& form, ShellState& state, PlaybackEngine& engine);
  ~PlaybackWindow() override;

  // The source popup (for tests and the keyboard).
  QMenu* PopupClkSrc() const { return popupClkSrc_; }
  void BtnClkChgClick();

  // PlaybackView
  void SetPlayControlsEnabled(bool enabled) override;
  void SetGridPlaying(bool playing, int row) override;
  void SetGridRow(int row) override;
  void SetModeButtonDown(bool play) override;
  void SetSyncButtonDown(bool down) override;
  void SetSyncHint(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  void ShowClock(const std::string& text) override;
  void ShowTimeOfDay() override;
  void ShowClockSource(const char* name) override;
  void ShowProjectors(const ProjectorFrame& frame) override;

 private:
  TMainForm& form_;
  ShellState& state_;
  PlaybackEngine& engine_;
  QMenu* popupClkSrc_ = nullptr;
  QShortcut* enterKey_ = nullptr;
  QShortcut* enterPadKey_ = nullptr;
  // What the Play-mode lock found enabled, given back at Edit.
  std::map<QWidget*, bool> lockedEnabled_;
};

}  // namespace lumora
