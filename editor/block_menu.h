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

// The entries of the Block Functions menu this menu runs (all but "Save
// block", a File command), by their control names.
struct BlockMenuEntries {
  QAction* MarkiereBlock1 = nullptr;
  QAction* EntferneMarkierungen2 = nullptr;
  QAction* Abrufvorbereiten1 = nullptr;
  QAction* LadeBlock1 = nullptr;
  QAction* LBStart = nullptr;
  QAction* LscheBlock1 = nullptr;
  QAction* VerschiebeBlock1 = nullptr;
  QAction* KopiereBlock2 = nullptr;
  QAction* Blockverl1 = nullptr;
  QAction* dtomitEndzeitang1 = nullptr;
};
class TShiftDlg;
class TStretchDlg;

class BlockMenu : public QObject, private BlockDialogs, private BlockCursor {
  Q_OBJECT
 public:
  // Each entry's operation is one undo step of steps (none: no undo).
  BlockMenu(CueGrid& grid, CueTable& table, GridRefresh& refresh, MessageBoxService& messages, FileDialogService& files,
            UiLanguage lang, const bool& timeFormatSeconds, QWidget* parent, StepRecorder* steps = nullptr);
  ~BlockMenu() override;

  // Wires every entry of the menu except "Save block" (a File command) and
  // enables it.
  void Connect(const BlockMenuEntries& entries);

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
  const bool& seconds_;  // the options' time form, read when used
  TMarkBlockDlg* mark_ = nullptr;
  TShiftDlg* shift_ = nullptr;
  TStretchDlg* stretch_ = nullptr;
  std::unique_ptr<BlockCommands> commands_;
};

}  // namespace lumora
