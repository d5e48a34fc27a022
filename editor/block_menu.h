// The Block Functions menu in the main window: the three block dialogs,
// made once, and the menu entries wired to the block commands.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "editor/block_commands.h"
#include "editor/undo_steps.h"

class QAction;
class QWidget;

namespace lumora {

class CueGrid;
class TMarkBlockDlg;
class TShiftDlg;
class TStretchDlg;

class BlockMenu : public QObject, private BlockDialogs, private BlockCursor {
  Q_OBJECT
 public:
  // Each entry's operation is one undo step of steps (none: no undo).
  BlockMenu(CueGrid& grid, CueTable& table, GridRefresh& refresh, MessageBoxService& messages, FileDialogService& files,
            UiLanguage lang, std::function<bool()> timeFormatSeconds, QWidget* parent,
            StepRecorder* steps = nullptr);
  ~BlockMenu() override;

  // Wires every entry of the menu except "Save block" (a File command) and
  // enables it. entry finds an entry by its control name.
  void Connect(const std::function<QAction*(const char*)>& entry);

  BlockCommands& Commands() { return *commands_; }

 private:
  // BlockDialogs
  bool MarkBlock(MarkRange& range, std::uint16_t cueCount) override;
  bool Shift(ShiftValues& values, const std::string& caption) override;
  bool Stretch(const StretchBar& bar, ShowTime offset, ShowTime& newLength) override;
  // BlockCursor
  int CurrentRow() const override;
  void ResetTo(int row, int col) override;

  CueGrid& grid_;
  StepRecorder* steps_;
  std::function<bool()> seconds_;
  TMarkBlockDlg* mark_ = nullptr;
  TShiftDlg* shift_ = nullptr;
  TStretchDlg* stretch_ = nullptr;
  std::unique_ptr<BlockCommands> commands_;
};

}  // namespace lumora
