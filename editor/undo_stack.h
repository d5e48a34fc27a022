// The edit history of the open show: the recorder's steps on a QUndoStack,
// which gives the Edit menu its "Undo Insert" entries and the clean state.
// The show counts as modified exactly when the stack is away from the state
// last saved; undo and redo put the grid's cursor back where the step had
// it. The history holds at most a memory bound of steps; the oldest go
// first when a new step would pass it.
#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <memory>

#include "base/ui_language.h"
#include "editor/undo_steps.h"

class QUndoStack;

namespace lumora {

// Where an undone or redone step puts the cursor (the grid).
class CursorPlace : public CursorSource {
 public:
  virtual void PlaceCursor(GridCursor cursor) = 0;
};

class EditHistory : public QObject, private StepSink {
  Q_OBJECT
 public:
  EditHistory(CueTable& table, CursorPlace& cursor, UiLanguage lang, std::size_t memoryBound = UndoMemoryBound,
              QObject* parent = nullptr);
  ~EditHistory() override;

  // The editing rules bracket their actions with this.
  StepRecorder& Recorder() { return recorder_; }
  QUndoStack& Stack() { return *stack_; }

  void Undo();
  void Redo();
  bool CanUndo() const;
  bool CanRedo() const;
  // The Edit menu's texts for the next undo and redo, in the language.
  QString UndoText() const;
  QString RedoText() const;

  // A show was opened or created: no history.
  void Clear();
  // The show was saved: this state is the unmodified one; the history stays.
  void MarkSaved();

  std::size_t Bytes() const { return bytes_; }
  std::size_t MemoryBound() const { return bound_; }

 signals:
  // Undo or redo became possible or not, or their texts changed.
  void changed();

 private:
  class Step;
  void StepDone(StepKind kind, TableChange change) override;
  void Put(const TableChange& change, bool redo);
  void DropOldest();

  CueTable& table_;
  CursorPlace& cursor_;
  UiLanguage lang_;
  std::size_t bound_;
  std::size_t bytes_ = 0;
  StepRecorder recorder_;
  std::unique_ptr<QUndoStack> stack_;
  bool replaying_ = false;  // rebuilding the stack: the steps do nothing
};

}  // namespace lumora
