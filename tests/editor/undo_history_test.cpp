// The edit history on its undo stack: the modified mark follows the saved
// state, the cursor comes back with each step, the Edit menu's texts, and
// the memory bound drops the oldest steps first.
#include <gtest/gtest.h>

#include <QUndoStack>
#include <string>
#include <vector>

#include "editor/cell_editing.h"
#include "editor/grid_refresh.h"
#include "editor/grid_commands.h"
#include "editor/undo_stack.h"

namespace lumora {
namespace {

// Drives the cell editing and grid command rules against an EditHistory and checks the table, the
// cursor and the menu texts after Undo and Redo. The fixture passes the history's recorder to both
// rule objects, so edits reach the undo stack without a test pushing anything. FakeCursor takes
// the place of the grid's cursor, which the history reads for its steps and sets again on replay.
// SmallBound repeats the setup with little memory, so that old steps drop out during a test.
struct FakeCursor : CursorPlace {
  GridCursor at;
  GridCursor Cursor() const override { return at; }
  void PlaceCursor(GridCursor c) override { at = c; }
};

class HistoryTest : public ::testing::Test {
 protected:
  explicit HistoryTest(std::size_t bound = UndoMemoryBound) : history(table, cursor, UiLanguage::English, bound) {}

  void InsertAt(int row) {
    cursor.at = {row, 3};
    commands.InsertKey(row);
  }
  TableSnapshot Now() const { return TableSnapshot::Of(table, {}); }

  CueTable table;
  NoGridRefresh grid;
  RememberedValues remembered;
  bool seconds = false;
  FakeCursor cursor;
  // Stays below table and cursor, which it is built from, and above cells and commands, which take
  // its recorder's address: members are constructed in declaration order.
  EditHistory history;
  CellEditing cells{table, grid, remembered, seconds, [](int) -> std::uint8_t { return 0; }, &history.Recorder()};
  GridCommands commands{table, grid, cells, remembered, [](ShowTime) {}, &history.Recorder()};
};

TEST_F(HistoryTest, TheModifiedMarkFollowsTheSavedState) {
  enum Op { TypeA, Undo, Redo, Save, Open };
  struct Step {
    Op op;
    bool modified;
    bool canUndo;
    bool canRedo;
  };
  const Step script[] = {
      {TypeA, true, true, false},  {Undo, false, false, true}, {Redo, true, true, false},
      {Save, false, true, false},  {Undo, true, false, true},  {Redo, false, true, false},
      {TypeA, true, true, false},  {Undo, false, true, true},  {Undo, true, false, true},
      {TypeA, true, true, false},  {Undo, true, false, true},  // the saved state was on the branch left
      {Open, false, false, false},
  };
  int i = 0;
  for (const Step& s : script) {
    switch (s.op) {
      case TypeA: cells.KeyPress(3, table.CueCount(), 'a'); break;
      case Undo: history.Undo(); break;
      case Redo: history.Redo(); break;
      case Save:
        // Saving takes both calls: the first clears the table's own mark, the second tells the
        // history which state counts as saved for later undos and redos.
        table.SetModified(false);
        history.MarkSaved();
        break;
      case Open:
        table.SetCueCount(0);
        table[0] = BlankCue();
        table.SetModified(false);
        history.Clear();
        break;
    }
    EXPECT_EQ(table.Modified(), s.modified) << "after step " << i;
    EXPECT_EQ(history.CanUndo(), s.canUndo) << "after step " << i;
    EXPECT_EQ(history.CanRedo(), s.canRedo) << "after step " << i;
    ++i;
  }
}

TEST_F(HistoryTest, TheCursorComesBackWithTheStep) {
  InsertAt(0);
  cursor.at = {0, 3};
  cells.KeyPress(3, 0, 'd');  // moves the cursor nowhere itself
  // Moved away first, so that finding {0, 3} afterwards proves the step put the cursor back.
  cursor.at = {1, 8};
  history.Undo();
  EXPECT_EQ(cursor.at, (GridCursor{0, 3}));
  EXPECT_EQ(table[0].Type, 0);
  cursor.at = {1, 8};
  history.Redo();
  EXPECT_EQ(cursor.at, (GridCursor{0, 3}));
  EXPECT_EQ(table[0].type(), CueType::Diss);
}

TEST_F(HistoryTest, TheEditMenuNamesTheNextSteps) {
  EXPECT_EQ(history.UndoText().toStdString(), "Undo");
  InsertAt(0);
  commands.RateItem(0, 2);
  EXPECT_EQ(history.UndoText().toStdString(), "Undo Menu Choice");
  history.Undo();
  EXPECT_EQ(history.UndoText().toStdString(), "Undo Insert");
  EXPECT_EQ(history.RedoText().toStdString(), "Redo Menu Choice");
}

TEST_F(HistoryTest, AnOpenCellEditEndsBeforeItIsUndone) {
  // No EditorClosed follows, so the step is still held when Undo is called; Undo has to end it
  // before there is anything to take back.
  cells.GetEditText(8, 0);
  cells.SetEditText(8, 0, "half typed");
  history.Undo();
  EXPECT_EQ(table.CueCount(), 0);
  EXPECT_TRUE(IsBlankRecord(table[0]));
  EXPECT_FALSE(history.Recorder().Open());
}

class SmallBound : public HistoryTest {
 protected:
  // Room for a few dozen insert steps.
  SmallBound() : HistoryTest(40 * (sizeof(TableChange) + 4 * sizeof(CueRecord))) {}
};

TEST_F(SmallBound, TheOldestStepsAreDroppedAndTheRestStillUndo) {
  std::vector<TableSnapshot> states{Now()};
  for (int i = 0; i < 200; ++i) {
    InsertAt(i % 3 == 0 ? 0 : table.CueCount());
    states.push_back(Now());
    ASSERT_LE(history.Bytes(), history.MemoryBound()) << "after step " << i;
  }
  const int kept = history.Stack().count();
  EXPECT_GT(kept, 10);
  EXPECT_LT(kept, 200);
  int undone = 0;
  while (history.CanUndo()) {
    history.Undo();
    ++undone;
    // states[0] is the empty table, so 200 inserts give 201 entries; after the first undo the
    // index is 201 - 1 - 1 = 199, the table before the last insert.
    ASSERT_EQ(Now(), states[states.size() - 1 - static_cast<std::size_t>(undone)]) << "undo " << undone;
  }
  EXPECT_EQ(undone, kept);
  while (history.CanRedo()) history.Redo();
  EXPECT_EQ(Now(), states.back());
}

TEST_F(SmallBound, TheSavedStateSurvivesTheDropWhenItIsKept) {
  for (int i = 0; i < 100; ++i) InsertAt(0);
  table.SetModified(false);
  // Dropping the oldest steps shifts the position of those that remain, so the saved place has to
  // move with them for two undos to land on it.
  history.MarkSaved();
  InsertAt(0);  // drops old steps; the saved state is the step before
  InsertAt(0);
  history.Undo();
  EXPECT_TRUE(table.Modified());
  history.Undo();
  EXPECT_FALSE(table.Modified());
}

}  // namespace
}  // namespace lumora
