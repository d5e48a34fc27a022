/*
 * Joins the menu's actions, the dialogs and the grid to one BlockCommands object. A triggered
 * action opens an undo step and runs its command, which calls back into this object for its
 * dialogs and for the grid's cursor. The dialogs are created once as children of the parent
 * widget, which therefore deletes them.
 */
#include "editor/block_menu.h"

#include <QAction>

#include "editor/block_dialogs.h"
#include "editor/cue_grid.h"

namespace lumora {

BlockMenu::BlockMenu(CueGrid& grid, CueTable& table, GridRefresh& refresh, MessageBoxService& messages,
                     FileDialogService& files, UiLanguage lang, const bool& timeFormatSeconds, QWidget* parent,
                     StepRecorder* steps)
    : QObject(parent), grid_(grid), steps_(steps), seconds_(timeFormatSeconds) {
  mark_ = new TMarkBlockDlg(lang, parent);
  shift_ = new TShiftDlg(lang, parent);
  stretch_ = new TStretchDlg(lang, parent);
  // BlockMenu derives privately from both interfaces, so the conversions have to be made here,
  // inside the class; make_unique could not do them from a plain *this.
  BlockCursor& cursor = *this;
  BlockDialogs& dialogs = *this;
  commands_ = std::make_unique<BlockCommands>(table, refresh, cursor, dialogs, messages, files, lang, seconds_);
}

BlockMenu::~BlockMenu() = default;

// Call it once for a set of actions, as a second call would connect them again and run each
// command twice per click.
void BlockMenu::Connect(const BlockMenuEntries& e) {
  BlockCommands* c = commands_.get();
  struct Handler {
    QAction* action;
    StepKind kind;
    std::function<void()> run;
  };
  const Handler handlers[] = {
      {e.MarkiereBlock1, StepKind::BlockOperation, [c] { c->MarkiereBlock1Click(); }},
      {e.EntferneMarkierungen2, StepKind::BlockOperation, [c] { c->EntferneMarkierungen2Click(); }},
      {e.Abrufvorbereiten1, StepKind::PrepareSync, [c] { c->Abrufvorbereiten1Click(); }},
      {e.LadeBlock1, StepKind::LoadBlock, [c] { c->LadeBlock1Click(false); }},
      {e.LBStart, StepKind::LoadBlock, [c] { c->LadeBlock1Click(true); }},
      {e.LscheBlock1, StepKind::BlockOperation, [c] { c->LscheBlock1Click(); }},
      {e.VerschiebeBlock1, StepKind::BlockOperation, [c] { c->VerschiebeBlock1Click(); }},
      {e.KopiereBlock2, StepKind::BlockOperation, [c] { c->KopiereBlock2Click(); }},
      {e.Blockverl1, StepKind::BlockOperation, [c] { c->Blockverl1Click(); }},
      {e.dtomitEndzeitang1, StepKind::BlockOperation, [c] { c->dtomitEndzeitang1Click(); }},
  };
  for (const Handler& h : handlers) {
    QAction* a = h.action;
    // An entry left null is skipped, so a menu may offer only some of the commands.
    if (!a) continue;
    a->setEnabled(true);
    StepRecorder* steps = steps_;
    // Kind and function are captured by value, because the handlers array is gone by the time an
    // action fires. With this as the context, the connection ends with the menu, so c is not used
    // after commands_ is destroyed.
    connect(a, &QAction::triggered, this, [steps, kind = h.kind, run = h.run] {
      // Lives until the handler returns, so the dialogs and all changes of one command fall into
      // one step.
      StepScope step(steps, kind);
      run();
    });
  }
}

bool BlockMenu::MarkBlock(MarkRange& range, std::uint16_t cueCount) { return mark_->Execute(range, cueCount); }

bool BlockMenu::Shift(ShiftValues& values, const std::string& caption) {
  return shift_->Execute(values, caption, seconds_);
}

bool BlockMenu::Stretch(const StretchBar& bar, ShowTime offset, ShowTime& newLength) {
  return stretch_->Execute(bar, offset, newLength, seconds_);
}

int BlockMenu::CurrentRow() const { return grid_.CurrentRow(); }

void BlockMenu::ResetTo(int row, int col) {
  grid_.SetCurrentCell(row, col);
  // Makes row the first one shown, which setting the current cell alone does not promise. Without
  // a model there is no index to scroll to.
  if (grid_.model()) grid_.scrollTo(grid_.model()->index(row, col), QAbstractItemView::PositionAtTop);
}

}  // namespace lumora
