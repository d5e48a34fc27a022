// Undo steps without the widgets: every kind of editing action, bracketed
// by the recorder, can be taken back to the table before it and done again
// to the table after it; the names in the Edit menu; the memory bound.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "editor/block_ops.h"
#include "editor/grid_refresh.h"
#include "editor/cell_editing.h"
#include "editor/grid_commands.h"
#include "editor/standard_show.h"
#include "editor/undo_steps.h"

namespace lumora {
namespace {

// Tests the step recorder and its table changes with no undo stack behind them. Steps is both ends
// of the recorder: it supplies the cursor and collects the kind and change of every finished step,
// so a test can call Revert and Apply on them directly. The editing rules share that recorder and
// open their own steps; a Begin and End placed around them by a test joins everything inside into
// one step. A table of cases sends each action through the same undo and redo check, and further
// tests cover nesting, held steps, long series and step size. The last two check the dropping rule
// and the menu texts as plain functions.
struct Steps : StepSink, CursorSource {
  std::vector<StepKind> kinds;
  std::vector<TableChange> changes;
  GridCursor cursor;
  void StepDone(StepKind kind, TableChange change) override {
    kinds.push_back(kind);
    changes.push_back(std::move(change));
  }
  GridCursor Cursor() const override { return cursor; }
};

// Starts from BlankCue, so the fields not set here keep their blank values, and sets Target to 1
// for every cue.
CueRecord Cue(CueType type, std::int32_t time, std::uint8_t flags = 0) {
  CueRecord r = BlankCue();
  r.Type = static_cast<std::uint8_t>(type);
  r.Time = time;
  r.Target = 1;
  r.Flags = flags;
  return r;
}

// The members are public because the actions in the case table are free lambdas that reach them
// through a reference to the fixture.
class UndoStepsTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Rows 0 to 4 are cues and row 5 is the blank entry row. Rows 1 and 2 carry the block mark,
    // which gives the block operations something to work on. The case table relies on these row
    // numbers.
    const std::vector<CueRecord> cues = {Cue(CueType::Altn, 0),   Cue(CueType::Diss, 40, BlockMark),
                                         Cue(CueType::Fade, 90, BlockMark | RelativeMark),
                                         Cue(CueType::Tray, 150), Cue(CueType::Snap, 300)};
    for (std::size_t i = 0; i < cues.size(); ++i) table[i] = cues[i];
    table[cues.size()] = BlankCue();
    table.SetCueCount(static_cast<std::uint16_t>(cues.size()));
  }

  CueTable table;
  NoGridRefresh grid;
  RememberedValues remembered;
  bool seconds = false;
  Steps steps;
  // Steps is passed twice, as the sink for finished steps and as the source of the cursor. The
  // recorder must be declared before cells and commands, which take its address.
  StepRecorder recorder{table, steps, steps};
  CellEditing cells{table, grid, remembered, seconds, [](int) -> std::uint8_t { return 7; }, &recorder};
  GridCommands commands{table, grid, cells, remembered, [](ShowTime) {}, &recorder};
};

struct StepCase {
  const char* name;
  StepKind kind;
  std::function<void(UndoStepsTest&)> action;
};

// Every kind of change of the table, each through the rule the grid, the
// popups and the menus call.
class EveryStep : public UndoStepsTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(EveryStep, UndoGivesBackTheTableBeforeAndRedoTheTableAfter) {
  const StepCase& c = GetParam();
  const TableSnapshot before = TableSnapshot::Of(table, {2, 3});
  steps.cursor = {2, 3};
  // The rules called by the action open steps themselves; inside this bracket they nest, so even
  // an action of several calls must arrive as one step of the case's kind.
  recorder.Begin(c.kind);
  c.action(*this);
  // Moved between Begin and End so that the cursor before and the cursor after can be told apart
  // in the step.
  steps.cursor = {4, 1};
  recorder.End();
  const TableSnapshot after = TableSnapshot::Of(table, {4, 1});
  ASSERT_NE(before, after) << "the action changed nothing";
  ASSERT_EQ(steps.changes.size(), 1u);
  const TableChange& step = steps.changes[0];
  EXPECT_EQ(steps.kinds[0], c.kind);
  EXPECT_EQ(step.CursorBefore(), (GridCursor{2, 3}));
  EXPECT_EQ(step.CursorAfter(), (GridCursor{4, 1}));
  // The second round shows that replaying a step does not use it up: the same change must work for
  // any number of undos and redos.
  for (int round = 0; round < 2; ++round) {
    step.Revert(table);
    EXPECT_EQ(TableSnapshot::Of(table, {2, 3}), before) << "round " << round;
    step.Apply(table);
    EXPECT_EQ(TableSnapshot::Of(table, {4, 1}), after) << "round " << round;
  }
}

const StepCase Cases[] = {
    {"CellEdit", StepKind::CellEdit,
     [](UndoStepsTest& t) {
       t.cells.GetEditText(1, 2);
       // Two texts in a row, as when typing goes on in an open editor; both belong to the one step
       // that EditorClosed ends.
       t.cells.SetEditText(1, 2, "00:05.5 ");
       t.cells.SetEditText(1, 2, "00:05.50");
       t.cells.EditorClosed();
     }},
    {"CellEditOfTheEntryRow", StepKind::CellEdit,
     [](UndoStepsTest& t) {
       t.cells.GetEditText(8, 5);
       t.cells.SetEditText(8, 5, "new cue");
       t.cells.EditorClosed();
     }},
    {"TypeKey", StepKind::TypeKey, [](UndoStepsTest& t) { t.cells.KeyPress(3, 3, 'd'); }},
    {"TypeKeyOnTheEntryRow", StepKind::TypeKey, [](UndoStepsTest& t) { t.cells.KeyPress(3, 5, 'a'); }},
    {"TargetKey", StepKind::TypeKey, [](UndoStepsTest& t) { t.cells.KeyPress(4, 0, 'c'); }},
    {"Insert", StepKind::Insert, [](UndoStepsTest& t) { t.commands.InsertKey(1); }},
    {"InsertAtTheEntryRow", StepKind::Insert, [](UndoStepsTest& t) { t.commands.InsertKey(5); }},
    {"DeleteEmptiesACue", StepKind::Delete, [](UndoStepsTest& t) { t.commands.DeleteKey(3, 2); }},
    {"DeleteRemovesALine",
     StepKind::Delete,
     [](UndoStepsTest& t) {
       // One press only empties the cue, as in the case above; the second, on the emptied row,
       // removes the line. The outer bracket makes both one step.
       t.commands.DeleteKey(3, 0);
       t.commands.DeleteKey(3, 0);
     }},
    {"MarkClickAndDrag",
     StepKind::Mark,
     [](UndoStepsTest& t) {
       t.commands.MouseDownOnMark(10, 0, true);
       t.commands.MouseMove(10, 3);
       t.commands.MouseMove(10, 4);
       t.commands.MouseUp();
     }},
    {"RatePopup", StepKind::Popup, [](UndoStepsTest& t) { t.commands.RateItem(0, 1); }},
    {"MaskPopup", StepKind::Popup, [](UndoStepsTest& t) { t.commands.MaskItem(3, 5); }},
    {"CtrlPopup",
     StepKind::Popup,
     [](UndoStepsTest& t) {
       // Row 4 starts as a Snap cue, so its type is changed by key before the popup's choice; one
       // undo has to take back both.
       t.cells.KeyPress(3, 4, 'c');
       t.commands.CtrlItem(4, 2);
     }},
    {"TimeBar",
     StepKind::TimeBar,
     [](UndoStepsTest& t) {
       t.commands.OpenTimeBar(2);
       t.commands.TimeBarChange(2, 10);
       t.commands.TimeBarChange(2, -20);
       t.commands.CloseBar();
     }},
    {"GapBar",
     StepKind::GapBar,
     [](UndoStepsTest& t) {
       t.commands.OpenGapBar(1);
       t.commands.GapBarChange(1, 100);
       t.commands.CloseBar();
     }},
    {"MarkBlock", StepKind::BlockOperation, [](UndoStepsTest& t) { MarkBlock(t.table, t.grid, {3, 4}); }},
    {"RemoveBlockMarkers", StepKind::BlockOperation, [](UndoStepsTest& t) { RemoveBlockMarkers(t.table, t.grid); }},
    {"DeleteBlock", StepKind::BlockOperation, [](UndoStepsTest& t) { DeleteBlock(t.table); }},
    {"ShiftBlock", StepKind::BlockOperation, [](UndoStepsTest& t) { ShiftBlock(t.table, t.grid, 400); }},
    {"CopyBlock", StepKind::BlockOperation, [](UndoStepsTest& t) { CopyBlock(t.table, t.grid, 500); }},
    {"StretchBlock", StepKind::BlockOperation,
     [](UndoStepsTest& t) { StretchBlock(t.table, t.grid, FindStretchSpan(t.table), 200); }},
    {"PrepareSync", StepKind::PrepareSync, [](UndoStepsTest& t) { PrepareSync(t.table, t.grid, false); }},
    {"LoadBlockAtCursor", StepKind::LoadBlock,
     [](UndoStepsTest& t) {
       PlaceLoadedBlock(t.table, t.grid, {Cue(CueType::Home, 5), Cue(CueType::Snap, 25)}, true, 3);
     }},
    {"StandardShow", StepKind::StandardShow,
     [](UndoStepsTest& t) { GenerateStandardShow(t.table, StandardShowValues{}); }},
};

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Kinds, EveryStep, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<StepCase>& c) { return std::string(c.param.name); });

// The rules bracket themselves: each action the grid passes on is a step
// of its own kind, with no bracket around it.
TEST_F(UndoStepsTest, EachRuleIsAStepOfItsKind) {
  cells.KeyPress(3, 1, 'f');
  commands.InsertKey(2);
  commands.DeleteKey(6, 1);
  commands.RateItem(1, 3);
  // A press with false is a complete step by itself. The press with true below stays open through
  // the move and ends with MouseUp, which is why two Mark steps are expected.
  commands.MouseDownOnMark(0, 3, false);
  commands.MouseDownOnMark(2, 3, true);
  commands.MouseMove(2, 4);
  commands.MouseUp();
  // The step is held from the editor's opening to its closing, so two changes of text give one
  // CellEdit. The gap bar below works alike, with CloseBar as its end.
  cells.GetEditText(8, 0);
  cells.SetEditText(8, 0, "first");
  cells.SetEditText(8, 0, "first cue");
  cells.EditorClosed();
  commands.OpenGapBar(0);
  commands.GapBarChange(0, 30);
  commands.GapBarChange(0, 35);
  commands.CloseBar();
  const std::vector<StepKind> expected = {StepKind::TypeKey, StepKind::Insert, StepKind::Delete,
                                          StepKind::Popup,   StepKind::Mark,   StepKind::Mark,
                                          StepKind::CellEdit, StepKind::GapBar};
  EXPECT_EQ(steps.kinds, expected);
  EXPECT_FALSE(recorder.Open());
}

// A held step whose end never came (an editor closed without saying so)
// ends when the next one starts, instead of swallowing it.
TEST_F(UndoStepsTest, AHeldStepEndsWhenTheNextIsHeld) {
  cells.GetEditText(8, 0);
  cells.SetEditText(8, 0, "lost end");
  // EditorClosed was never called, so opening the bar has to finish the cell edit first; otherwise
  // both would end up in one step.
  commands.OpenTimeBar(1);
  commands.TimeBarChange(1, 5);
  commands.CloseBar();
  commands.InsertKey(0);
  const std::vector<StepKind> expected = {StepKind::CellEdit, StepKind::TimeBar, StepKind::Insert};
  EXPECT_EQ(steps.kinds, expected);
}

TEST_F(UndoStepsTest, NestedActionsAreOneStepNamedByTheOutermost) {
  recorder.Begin(StepKind::Popup);
  recorder.Begin(StepKind::TypeKey);
  cells.KeyPress(3, 1, 'f');
  recorder.End();
  // The inner End only lowers the nesting; nothing reaches the sink until the outermost End.
  EXPECT_TRUE(steps.changes.empty());
  cells.KeyPress(6, 1, '7');
  recorder.End();
  ASSERT_EQ(steps.kinds, std::vector<StepKind>{StepKind::Popup});
  EXPECT_FALSE(recorder.Open());
}

TEST_F(UndoStepsTest, AnActionThatChangesNothingLeavesNoStep) {
  recorder.Begin(StepKind::Delete);
  commands.DeleteKey(8, 1);  // the comment column: only the modified mark
  recorder.End();
  // An empty bracket counts the same as an action without effect: a step is reported only when the
  // rows differ.
  recorder.Begin(StepKind::Popup);
  recorder.End();
  EXPECT_TRUE(steps.changes.empty());
}

// A random series of steps taken back one after the other in reverse order
// ends at the first table, and done again in order at the last.
TEST_F(UndoStepsTest, ARandomSeriesUndoneAndRedoneInOrder) {
  // The fixed seed makes every run take the same series, so a failure can be repeated.
  std::mt19937 rng(22);
  std::vector<TableSnapshot> states{TableSnapshot::Of(table, {})};
  for (int i = 0; i < 300; ++i) {
    const int n = table.CueCount();
    // Ranges from 0 to n inclusive, so the entry row behind the last cue is hit as well; n + 1
    // also keeps the divisor above zero on an empty table.
    const int row = static_cast<int>(rng() % static_cast<unsigned>(n + 1));
    // The kind plays no part here. The bracket ensures that each pass adds at most one step, which
    // the bookkeeping at the end of the loop depends on.
    recorder.Begin(StepKind::TypeKey);
    switch (rng() % 6) {
      case 0: commands.InsertKey(row); break;
      case 1: commands.DeleteKey(3, row); break;
      // The text has 15 letters, so the remainder never picks its terminator.
      case 2: cells.KeyPress(3, row, "adfstpucrhenbvz"[rng() % 15]); break;
      case 3: commands.MouseDownOnMark(10, row, false); break;
      case 4:
        cells.GetEditText(8, row);
        cells.SetEditText(8, row, "c" + std::to_string(i));
        cells.EditorClosed();
        break;
      default: commands.MaskItem(row, static_cast<int>(rng() % 16)); break;
    }
    recorder.End();
    // states holds one entry more than changes, the first table. Equal sizes therefore mean that
    // this pass added a step: at the start 0 and 1, after the first step 1 and 1, so a snapshot is
    // pushed. A pass that changed nothing leaves 1 and 2 and is skipped.
    if (steps.changes.size() == states.size()) states.push_back(TableSnapshot::Of(table, {}));
  }
  ASSERT_GT(steps.changes.size(), 200u);
  // Testing before decrementing lets the unsigned index reach 0 without wrapping. states[i] is the
  // table before step i, states[i + 1] the one after it.
  for (std::size_t i = steps.changes.size(); i-- > 0;) {
    steps.changes[i].Revert(table);
    ASSERT_EQ(TableSnapshot::Of(table, {}), states[i]) << "after undoing step " << i;
  }
  for (std::size_t i = 0; i < steps.changes.size(); ++i) {
    steps.changes[i].Apply(table);
    ASSERT_EQ(TableSnapshot::Of(table, {}), states[i + 1]) << "after redoing step " << i;
  }
}

TEST_F(UndoStepsTest, AStepHoldsOnlyTheRowsItChanged) {
  // Fills rows 5 to 1504, starting on the old entry row; the new one is row 1505.
  for (int i = 0; i < 1500; ++i) table[5 + i] = Cue(CueType::Snap, 300 + i);
  table[1505] = BlankCue();
  table.SetCueCount(1505);
  recorder.Begin(StepKind::TypeKey);
  cells.KeyPress(3, 700, 'd');
  recorder.End();
  recorder.Begin(StepKind::Insert);
  commands.InsertKey(700);
  recorder.End();
  ASSERT_EQ(steps.changes.size(), 2u);
  // The limit of four records is far below the 1505 in the table, so a step that copied all rows
  // would fail.
  EXPECT_LT(steps.changes[0].Bytes(), 4 * sizeof(CueRecord) + sizeof(TableChange));
  // An insert shifts the rows behind it: the tail is kept by its place.
  EXPECT_LT(steps.changes[1].Bytes(), 8 * sizeof(CueRecord) + sizeof(TableChange));
}

TEST(UndoBound, TheOldestStepsGoFirstAndTheNewestStays) {
  struct Case {
    std::vector<std::size_t> sizes;
    std::size_t bound;
    std::size_t drop;
  };
  // Sizes run from oldest to newest. A total equal to the bound fits: 12 drops nothing, while a
  // bound of 11 drops one step and leaves 8. The newest step stays even when it alone is too big,
  // so a bound of 0 drops two of three, and {1, 1, 100} with 50 keeps the 100.
  const Case cases[] = {
      {{}, 10, 0},          {{4, 4, 4}, 12, 0}, {{4, 4, 4}, 11, 1},
      {{4, 4, 4}, 4, 2},    {{4, 4, 4}, 0, 2},  {{1, 1, 100}, 50, 2},
      {{100, 1, 1}, 50, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(OldestStepsToDrop(c.sizes, c.bound), c.drop) << "bound " << c.bound;
}

TEST(UndoNames, TheEditMenuEntriesInEachLanguage) {
  struct Case {
    UiLanguage lang;
    StepKind kind;
    const char* undo;
    const char* redo;
  };
  const Case cases[] = {
      {UiLanguage::German, StepKind::Insert, "Rückgängig: Einfügen", "Wiederholen: Einfügen"},
      {UiLanguage::English, StepKind::Insert, "Undo Insert", "Redo Insert"},
      {UiLanguage::Dutch, StepKind::Insert, "Ongedaan maken: Invoegen", "Opnieuw: Invoegen"},
      {UiLanguage::English, StepKind::Paste, "Undo Paste", "Redo Paste"},
      {UiLanguage::German, StepKind::LoadBlock, "Rückgängig: Lade Block", "Wiederholen: Lade Block"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UndoEntryText(c.lang, StepName(c.lang, c.kind)), c.undo);
    EXPECT_EQ(RedoEntryText(c.lang, StepName(c.lang, c.kind)), c.redo);
  }
  // Without a step name, empty or null, the entry is the bare word, with no colon or space left
  // behind it.
  EXPECT_EQ(UndoEntryText(UiLanguage::German, ""), "Rückgängig");
  EXPECT_EQ(RedoEntryText(UiLanguage::Dutch, nullptr), "Opnieuw");
}

}  // namespace
}  // namespace lumora
