// The grid's other ways of editing: the Insert and Delete keys, clicks and
// drags on the mark columns, the two slide bars for a cue's time and its
// gap, the items of the popup menus, and the hint for the current column.
// The widgets call these with the cell under the cursor or the mouse.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/ui_language.h"
#include "editor/cell_editing.h"
#include "editor/grid_refresh.h"
#include "editor/undo_steps.h"
#include "show/cue_table.h"
#include "show/show_time.h"

namespace lumora {

// A slide bar's range and starting position, in 1/20 s steps.
struct SlideBarSetup {
  std::int32_t Min = 0;
  std::int32_t Max = 0;
  std::int32_t Position = 0;
};

// Large and small step of both bars: one second and one step.
inline constexpr int SlideBarLargeStep = 20;
inline constexpr int SlideBarSmallStep = 1;
inline constexpr int SlideBarWidth = 16;
// How far either bar reaches: a minute.
inline constexpr std::int32_t SlideBarReach = 1200;

// Height of a bar covering the visible rows (at least 3).
int SlideBarHeight(int visibleRows, int defaultRowHeight);

// Param of each item of the rate popup, in menu order ("0.0" ... "16.0").
inline constexpr std::uint8_t RatePopupParams[14] = {0, RateTwoTenths, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32};
inline constexpr const char* RatePopupCaptions[14] = {"0.0", "0.2", "0.5", "1.0", "1.5", "2.0",  "2.5",
                                                      "3.0", "3.5", "4.0", "6.0", "8.0", "12.0", "16.0"};
// The type popup's items and the letter each passes to the key handler.
inline constexpr const char* CueTypePopupCaptions[15] = {"ALTN", "DISS", "FADE", "SNAP", "TRAY", "PULS", "UNP", "CTRL",
                                                         "REL",  "HOME", "ESTB", "NEXT", "BACK", "VOLT", "ZOOM"};
inline constexpr char CueTypePopupKeys[15] = {'a', 'd', 'f', 's', 't', 'p', 'u', 'c',
                                              'r', 'h', 'e', 'n', 'b', 'v', 'z'};
inline constexpr const char* PulsePopupCaptions[10] = {"0.05", "0.1", "0.2", "0.3", "0.4",
                                                       "0.5",  "0.6", "0.7", "0.8", "0.9"};
inline constexpr const char* LevelPopupCaptions[11] = {"10", "20", "30", "40",  "50", "60",
                                                       "70", "80", "90", "100", "STP"};
inline constexpr char LevelPopupKeys[11] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 's'};
inline constexpr const char* CtrlPopupCaptions[3] = {"ASCII", "ESI", "RC5"};

// Which popup a right click on a column of a row of this type opens.
enum class GridPopup { None, Cuetyp, Pulse, Level, Rate, Mask, Ctrl, TimeBar, GapBar };
GridPopup PopupFor(int col, std::uint8_t type, bool entryRow);

// The hint for the current cell, with one blank in front.
std::string ColumnHint(UiLanguage lang, int col, std::uint8_t type);

class GridCommands {
 public:
  // locateClock moves the show clock to a time (the time bar does so).
  // Each action is an undo step of steps (none without a recorder).
  GridCommands(CueTable& table, GridRefresh& grid, CellEditing& cells, RememberedValues& remembered,
               std::function<void(ShowTime)> locateClock, StepRecorder* steps = nullptr);

  // Insert: a blank cue before row (refused at 1999 cues).
  void InsertKey(int row);
  // Delete, by column; a first Delete in the time or type column empties a
  // cue, a second one removes the line.
  void DeleteKey(int col, int row);

  // A click on a mark column toggles the mark; a left click starts painting
  // that mark state down the column. Returns whether the click hit a mark.
  bool MouseDownOnMark(int col, int row, bool leftButton);
  void MouseMove(int col, int row);
  void MouseUp();
  bool Dragging() const { return dragging_; }

  SlideBarSetup OpenTimeBar(int row);
  void TimeBarChange(int row, std::int32_t position);
  SlideBarSetup OpenGapBar(int row);
  void GapBarChange(int row, std::int32_t position);
  // A slide bar went away: its moves were one step.
  void CloseBar();

  // Popup items acting on the current row.
  void RateItem(int row, int index);
  void MaskItem(int row, int bit);
  void CtrlItem(int row, int index);

 private:
  void Commit();

  CueTable& table_;
  GridRefresh& grid_;
  CellEditing& cells_;
  RememberedValues& remembered_;
  std::function<void(ShowTime)> locateClock_;
  StepRecorder* steps_;
  bool dragging_ = false;
  int dragColumn_ = 0;
  std::uint8_t dragFlags_ = 0;
  ShowTime barBase_ = 0;
};

}  // namespace lumora
