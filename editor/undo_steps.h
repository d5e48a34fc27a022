// Undo and redo of the cue table, without Qt. An editing action is one
// step: the recorder takes a snapshot of the table when the action begins
// and, when it ends, keeps only what differs (the changed rows between the
// unchanged head and tail of the table) together with where the grid's
// cursor stood before and after. A step can then be taken back and done
// again any number of times. The stack that holds the steps and names them
// in the Edit menu is the widget side's (undo_stack.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ui_language.h"
#include "show/cue_table.h"

namespace lumora {

// What a step did, for its name in the Edit menu.
enum class StepKind {
  CellEdit,
  TypeKey,
  Insert,
  Delete,
  Mark,
  Popup,
  TimeBar,
  GapBar,
  BlockOperation,
  LoadBlock,
  StandardShow,
  PrepareSync,
  CadenzInsert,
  TakeClock,
  LiveTime,
  Cut,
  Paste,
};

// The step's name in the user's language ("Einfügen", "Insert", ...).
const char* StepName(UiLanguage lang, StepKind kind);
// The Edit menu's entries for a step: "Rückgängig: Einfügen", "Undo Insert",
// "Ongedaan maken: Invoegen"; without a step just "Rückgängig" etc.
std::string UndoEntryText(UiLanguage lang, const char* stepName);
std::string RedoEntryText(UiLanguage lang, const char* stepName);

// Where the grid's cursor stands.
struct GridCursor {
  int Row = 0;
  int Col = 0;
  bool operator==(const GridCursor&) const = default;
};

// The cues and the entry row of a table at one moment.
struct TableSnapshot {
  std::uint16_t Count = 0;
  std::vector<CueRecord> Rows;  // records 0..Count, the entry row last
  GridCursor Cursor;

  static TableSnapshot Of(const CueTable& table, GridCursor cursor);
  bool operator==(const TableSnapshot&) const = default;
};

// One undoable step: the rows that differ between before and after.
class TableChange {
 public:
  // Nothing when the table is as it was (an action that changed nothing
  // leaves no step behind).
  static std::optional<TableChange> Between(const TableSnapshot& before, const CueTable& after,
                                            GridCursor cursorAfter);

  // Puts the table into the state after (Apply) or before (Revert) the step;
  // the table must be in the other state. Tells the table's listener.
  void Apply(CueTable& table) const { Put(table, countBefore_, countAfter_, after_); }
  void Revert(CueTable& table) const { Put(table, countAfter_, countBefore_, before_); }

  GridCursor CursorBefore() const { return cursorBefore_; }
  GridCursor CursorAfter() const { return cursorAfter_; }
  // What the step holds, for the history's memory bound.
  std::size_t Bytes() const;

 private:
  void Put(CueTable& table, std::uint16_t fromCount, std::uint16_t toCount, const std::vector<CueRecord>& rows) const;

  std::uint16_t countBefore_ = 0;
  std::uint16_t countAfter_ = 0;
  std::uint16_t first_ = 0;   // first row that differs
  std::uint16_t suffix_ = 0;  // unchanged rows at the end, the entry row included
  std::vector<CueRecord> before_;
  std::vector<CueRecord> after_;
  GridCursor cursorBefore_;
  GridCursor cursorAfter_;
};

// Where finished steps go (the undo stack).
class StepSink {
 public:
  virtual ~StepSink() = default;
  virtual void StepDone(StepKind kind, TableChange change) = 0;
};

// Where the recorder reads the cursor from (the grid).
class CursorSource {
 public:
  virtual ~CursorSource() = default;
  virtual GridCursor Cursor() const = 0;
};

// Brackets editing actions into steps. Begin and End nest: an action that
// runs others inside it (a popup item passing a key to the key handler)
// stays one step, named by the outermost Begin. A step that lasts over
// several events (a cell editor from opening to closing, a mark click and
// its drag, a slide bar while it is shown) is held with Hold and ends with
// Release; holding a new one releases the one before, so a step whose end
// never came cannot swallow the steps after it.
class StepRecorder {
 public:
  StepRecorder(const CueTable& table, const CursorSource& cursor, StepSink& sink)
      : table_(table), cursor_(cursor), sink_(sink) {}

  void Begin(StepKind kind);
  void End();
  void Hold(StepKind kind);
  void Release();
  bool Open() const { return depth_ > 0; }
  // The table was replaced under an open step (a new show made by the
  // step): the step starts from the table as it is now.
  void Rebase();
  // Ends the held step without keeping it and gives what it changed, so
  // that the caller can take it back (Esc in a cell editor).
  std::optional<TableChange> TakeHeld();

 private:
  const CueTable& table_;
  const CursorSource& cursor_;
  StepSink& sink_;
  int depth_ = 0;
  bool holding_ = false;
  StepKind kind_ = StepKind::CellEdit;
  TableSnapshot before_;
};

// One action as a step, for the editing rules that may run without a
// recorder (null).
class StepScope {
 public:
  StepScope(StepRecorder* r, StepKind kind) : r_(r) {
    if (r_ != nullptr) r_->Begin(kind);
  }
  ~StepScope() {
    if (r_ != nullptr) r_->End();
  }
  StepScope(const StepScope&) = delete;
  StepScope& operator=(const StepScope&) = delete;

 private:
  StepRecorder* r_;
};

// How many of the oldest steps to drop so that the rest fit the bound; the
// newest step is always kept, even alone above the bound.
std::size_t OldestStepsToDrop(const std::vector<std::size_t>& stepBytes, std::size_t bound);

// The history's default bound.
inline constexpr std::size_t UndoMemoryBound = 64u * 1024u * 1024u;

}  // namespace lumora
