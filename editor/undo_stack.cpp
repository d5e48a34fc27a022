#include "editor/undo_stack.h"

#include <QUndoStack>
#include <utility>
#include <vector>

namespace lumora {

// One step on the stack. The change is shared, so that dropping the oldest
// steps can rebuild the stack without copying what the others hold.
class EditHistory::Step : public QUndoCommand {
 public:
  Step(EditHistory& history, StepKind kind, std::shared_ptr<const TableChange> change, bool alreadyDone)
      : QUndoCommand(QString::fromUtf8(StepName(history.lang_, kind))),
        history_(history),
        kind_(kind),
        change_(std::move(change)),
        skipRedo_(alreadyDone) {}

  void redo() override {
    // Pushing calls redo; the step was done by the editing action itself.
    if (skipRedo_ || history_.replaying_) {
      skipRedo_ = false;
      return;
    }
    history_.Put(*change_, true);
  }
  void undo() override {
    if (!history_.replaying_) history_.Put(*change_, false);
  }

  StepKind Kind() const { return kind_; }
  const std::shared_ptr<const TableChange>& Change() const { return change_; }

 private:
  EditHistory& history_;
  StepKind kind_;
  std::shared_ptr<const TableChange> change_;
  bool skipRedo_;
};

EditHistory::EditHistory(CueTable& table, CursorPlace& cursor, UiLanguage lang, std::size_t memoryBound,
                         QObject* parent)
    : QObject(parent),
      table_(table),
      cursor_(cursor),
      lang_(lang),
      bound_(memoryBound),
      recorder_(table, cursor, *this),
      stack_(std::make_unique<QUndoStack>()) {
  connect(stack_.get(), &QUndoStack::indexChanged, this, &EditHistory::changed);
  connect(stack_.get(), &QUndoStack::cleanChanged, this, [this](bool clean) {
    if (!replaying_) table_.SetModified(!clean);
  });
}

EditHistory::~EditHistory() = default;

void EditHistory::StepDone(StepKind kind, TableChange change) {
  stack_->push(new Step(*this, kind, std::make_shared<const TableChange>(std::move(change)), true));
  bytes_ = 0;
  for (int i = 0; i < stack_->count(); ++i) {
    bytes_ += static_cast<const Step*>(stack_->command(i))->Change()->Bytes();
  }
  if (bytes_ > bound_) DropOldest();
  emit changed();
}

void EditHistory::DropOldest() {
  // Down to seven eighths of the bound, so that a full history is not
  // rebuilt on every step.
  std::vector<std::size_t> sizes;
  for (int i = 0; i < stack_->count(); ++i) {
    sizes.push_back(static_cast<const Step*>(stack_->command(i))->Change()->Bytes());
  }
  const int drop = static_cast<int>(OldestStepsToDrop(sizes, bound_ - bound_ / 8));
  if (drop == 0) return;
  std::vector<std::pair<StepKind, std::shared_ptr<const TableChange>>> kept;
  for (int i = drop; i < stack_->count(); ++i) {
    const auto* s = static_cast<const Step*>(stack_->command(i));
    kept.emplace_back(s->Kind(), s->Change());
  }
  const int clean = stack_->cleanIndex();
  const int index = stack_->index();
  replaying_ = true;
  stack_->clear();
  const int newClean = clean < 0 ? -1 : clean - drop;
  if (newClean == 0) stack_->setClean();
  for (std::size_t k = 0; k < kept.size(); ++k) {
    stack_->push(new Step(*this, kept[k].first, kept[k].second, false));
    if (static_cast<int>(k) + 1 == newClean) stack_->setClean();
  }
  // The saved state was among the dropped steps: no state is it any more.
  if (newClean < 0) stack_->resetClean();
  stack_->setIndex(index - drop);
  replaying_ = false;
  bytes_ = 0;
  for (const auto& k : kept) bytes_ += k.second->Bytes();
}

void EditHistory::Put(const TableChange& change, bool redo) {
  if (redo) {
    change.Apply(table_);
  } else {
    change.Revert(table_);
  }
  cursor_.PlaceCursor(redo ? change.CursorAfter() : change.CursorBefore());
}

void EditHistory::Undo() {
  // A step still being made (an open cell editor) ends first, so that it
  // is the one taken back.
  recorder_.Release();
  if (!stack_->canUndo()) return;
  stack_->undo();
  table_.SetModified(!stack_->isClean());
}

void EditHistory::Redo() {
  recorder_.Release();
  if (!stack_->canRedo()) return;
  stack_->redo();
  table_.SetModified(!stack_->isClean());
}

bool EditHistory::CanUndo() const { return stack_->canUndo(); }
bool EditHistory::CanRedo() const { return stack_->canRedo(); }

QString EditHistory::UndoText() const {
  return QString::fromStdString(UndoEntryText(lang_, stack_->undoText().toUtf8().constData()));
}

QString EditHistory::RedoText() const {
  return QString::fromStdString(RedoEntryText(lang_, stack_->redoText().toUtf8().constData()));
}

void EditHistory::Clear() {
  recorder_.Release();
  recorder_.Rebase();
  replaying_ = true;
  stack_->clear();
  replaying_ = false;
  bytes_ = 0;
  emit changed();
}

void EditHistory::MarkSaved() {
  recorder_.Release();
  stack_->setClean();
}

}  // namespace lumora
