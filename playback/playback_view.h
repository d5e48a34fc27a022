// What playback changes on the screen. lmr32's main window implements it on
// its widgets; lmrtool play shows a status line; tests record the calls.
// Every call has a do-nothing default, so a view implements only what it has.
#pragma once

#include <cstdint>
#include <string>

#include "playback/projector_display.h"

namespace lumora {

class PlaybackView {
 public:
  virtual ~PlaybackView() = default;
  // Play mode disables, Edit mode enables again: the Block, File, Tools and
  // Help menus, BtnInfo, OpenBtn, BtnClkChg, BtnSave, BtnDruck,
  // BtnWaveSelect and BtnOption.
  virtual void SetPlayControlsEnabled(bool /*enabled*/) {}
  // Play: whole-row selection, grid disabled, top and current row `row`.
  // Edit: cell selection, grid enabled, current column 1.
  virtual void SetGridPlaying(bool /*playing*/, int /*row*/) {}
  // The grid's current row follows the show.
  virtual void SetGridRow(int /*row*/) {}
  // The down state of the mode buttons (autoplay and keys press them).
  virtual void SetModeButtonDown(bool /*play*/) {}
  virtual void SetSyncButtonDown(bool /*down*/) {}
  virtual void SetSyncHint(const std::string& /*text*/) {}
  virtual void ShowMessage(const std::string& /*text*/) {}
  virtual void ShowClock(const std::string& /*text*/) {}
  virtual void ShowTimeOfDay() {}
  virtual void ShowClockSource(const char* /*name*/) {}
  virtual void ShowProjectors(const ProjectorFrame& /*frame*/) {}
};

}  // namespace lumora
