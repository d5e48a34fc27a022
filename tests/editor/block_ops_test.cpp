// The block operations on the cue table: marking, prepare sync, placing a
// loaded block, delete, shift, copy and the length change with its exact
// rounding.
#include <gtest/gtest.h>

#include <vector>

#include "editor/block_ops.h"
#include "show/cue_table.h"

namespace lumora {
namespace {

// Counts what the operations ask the grid to draw again.
struct CountingRefresh : GridRefresh {
  // Counters tell redraw requests apart by kind, so a test can check how much was asked for
  // without a real grid.
  int cells = 0, rowsFrom = 0, timesFrom = 0, gaps = 0;
  void RefreshCell(int, int) override { ++cells; }
  void RefreshRow(int) override {}
  void RefreshRowsFrom(int) override { ++rowsFrom; }
  void RefreshTimesFrom(int) override { ++timesFrom; }
  void RefreshAllGaps() override { ++gaps; }
};

struct TimedCue {
  ShowTime time;
  std::uint8_t flags = 0;
  std::uint8_t param = 0;  // tells equal-time cues apart
};

// Lays the cues down in the given order without sorting, puts a blank entry row behind them and
// clears the modified flag last. The tests can then put down to the operation whatever flag they
// find.
void Fill(CueTable& t, const std::vector<TimedCue>& cues) {
  for (std::size_t i = 0; i < cues.size(); ++i) {
    CueRecord r = BlankCue();
    r.Type = static_cast<std::uint8_t>(CueType::Diss);
    r.Time = cues[i].time;
    r.Flags = cues[i].flags;
    r.Param = cues[i].param;
    t[i] = r;
  }
  t[cues.size()] = BlankCue();
  t.SetCueCount(static_cast<std::uint16_t>(cues.size()));
  t.SetModified(false);
}

// Stops at the cue count, so the entry row never appears in the result. Comparing the whole vector
// checks count, order and times at once.
std::vector<ShowTime> Times(const CueTable& t) {
  std::vector<ShowTime> out;
  for (int i = 0; i < t.CueCount(); ++i) out.push_back(t[i].Time);
  return out;
}

std::vector<bool> Marks(const CueTable& t) {
  std::vector<bool> out;
  for (int i = 0; i < t.CueCount(); ++i) out.push_back(t[i].has(BlockMark));
  return out;
}

constexpr std::uint8_t B = BlockMark;
constexpr std::uint8_t R = RelativeMark;

TEST(MarkBlock, RangeIsLimitedOrderedAndInclusive) {
  struct Case {
    MarkRange typed;
    std::uint16_t count;
    MarkRange expected;
  };
  const Case cases[] = {
      {{12, 5}, 40, {5, 12}},    // exchanged ends
      {{0, 9999}, 40, {0, 40}},  // 9999 in a show of 40 gives 40
      {{9999, 3}, 40, {3, 40}},  // limited first, then ordered
      {{7, 7}, 40, {7, 7}},     {{2, 1}, 0, {0, 0}},
  };
  // The limit comes before the ordering: {9999, 3} in a show of 40 becomes {40, 3} and then {3,
  // 40}. In an empty show both ends become 0.
  for (const Case& c : cases) {
    MarkRange r = NormaliseMarkRange(c.typed, c.count);
    EXPECT_EQ(r.from, c.expected.from) << c.typed.from << ".." << c.typed.to;
    EXPECT_EQ(r.to, c.expected.to) << c.typed.from << ".." << c.typed.to;
  }

  CueTable t;
  std::vector<TimedCue> cues;
  // Cue 2 is marked beforehand and lies outside 5 to 12. It must lose its mark, as a new range
  // replaces the old one instead of adding to it.
  for (int i = 0; i < 40; ++i) cues.push_back({i * 10, static_cast<std::uint8_t>(i == 2 ? B : 0)});
  Fill(t, cues);
  CountingRefresh grid;
  MarkBlock(t, grid, NormaliseMarkRange({12, 5}, 40));
  std::vector<bool> marks = Marks(t);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(marks[i], i >= 5 && i <= 12) << i;
  EXPECT_TRUE(t.Modified());
  // All 40 cells are redrawn, not just the nine whose mark changes: the eight in the range and cue
  // 2.
  EXPECT_EQ(grid.cells, 40);
}

TEST(MarkBlock, EmptyShowIsLeftAloneAndRemoveClearsTheEntryRowToo) {
  CueTable t;
  CountingRefresh grid;
  // With no cues, row 0 is the entry row. The range {0, 0} would include it, but it must not be
  // marked.
  MarkBlock(t, grid, {0, 0});
  EXPECT_FALSE(t.Modified());
  EXPECT_FALSE(t[0].has(BlockMark));

  Fill(t, {{10, B}, {20, B | R}});
  // Fill leaves the entry row blank, so its mark is set by hand here. Removing must clear this row
  // too, and must take only the block mark, leaving the relative one on cue 1.
  t.EntryRow().Flags = B;
  RemoveBlockMarkers(t, grid);
  EXPECT_EQ(Marks(t), (std::vector<bool>{false, false}));
  EXPECT_TRUE(t[1].has(RelativeMark));
  EXPECT_FALSE(t.EntryRow().has(BlockMark));
  EXPECT_TRUE(t.Modified());
}

TEST(PrepareSync, MovesMarkedCuesUpToTheNextOne) {
  struct Case {
    const char* name;
    std::vector<TimedCue> cues;
    bool seconds;
    std::vector<ShowTime> expected;
  };
  // A run of relative cues moves as one piece, led by its last cue: 250 goes to 400, so 200 moves
  // by the same 150 to 350. With no cue behind it, the last one goes to the end of the time
  // format. At 20 units a second 119999 is 99:59.95, and 1727999 is one unit short of 24 hours.
  const Case cases[] = {
      {"relative run keeps its distance", {{100}, {200, B | R}, {250, R}, {400}}, false, {100, 350, 400, 400}},
      {"last marked, minutes form", {{100}, {200, B}}, false, {100, 119999}},
      {"last marked, seconds form", {{100}, {200, B}}, true, {100, 1727999}},
      {"last past 119999 moves back", {{100}, {150000, B}}, false, {100, 119999}},
      {"marked cue takes the next time", {{100, B}, {300}, {500, B}, {600}}, false, {300, 300, 600, 600}},
      {"a single cue stays", {{100, B}}, false, {100}},
  };
  for (const Case& c : cases) {
    CueTable t;
    Fill(t, c.cues);
    CountingRefresh grid;
    PrepareSync(t, grid, c.seconds);
    EXPECT_EQ(Times(t), c.expected) << c.name;
    // The show counts as modified even when a single cue stays where it is.
    EXPECT_TRUE(t.Modified()) << c.name;
  }
}

TEST(PrepareSync, RelativeRunMovedBackStaysAtOrAfterZero) {
  // A last cue far beyond the minutes form's end pulls its run back by more
  // than the run's earliest time.
  CueTable t;
  Fill(t, {{10, R}, {1700000, R}});
  CountingRefresh grid;
  PrepareSync(t, grid, false);
  // The last cue moves back by 1580001 units to 119999. The first would land far below zero and is
  // held at 0, so here the run does not keep its distance.
  EXPECT_EQ(Times(t), (std::vector<ShowTime>{0, 119999}));
}

TEST(LoadBlock, PlacesTheBlockAtItsTimesOrAtTheCursor) {
  const std::vector<TimedCue> show = {{400, B}, {1200}, {2000}};
  std::vector<CueRecord> block(3, BlankCue());
  const ShowTime blockTimes[] = {100, 150, 400};
  for (int i = 0; i < 3; ++i) {
    block[i].Time = blockTimes[i];
    // The params 10 to 12 differ from the 0 that Fill gives the show's cues, which identifies a
    // loaded cue after the merge.
    block[i].Param = static_cast<std::uint8_t>(10 + i);
  }
  struct Case {
    const char* name;
    bool atCursor;
    int cursorRow;
    std::vector<ShowTime> times;
    std::vector<bool> marks;
  };
  // At the cursor the whole block moves so that its first cue takes the time of that row: on 1200
  // it moves by 1100, giving 1200, 1250 and 1500. The entry row has time 0, so there the block
  // moves back by 100. The loaded cues come out marked, and the old mark on the cue at 400 is
  // gone.
  const Case cases[] = {
      {"own times", false, 1, {100, 150, 400, 400, 1200, 2000}, {true, true, false, true, false, false}},
      // The cursor on the cue at 1:00.00 (1200).
      {"at a cue", true, 1, {400, 1200, 1200, 1250, 1500, 2000}, {false, false, true, true, true, false}},
      {"at the entry row", true, 3, {0, 50, 300, 400, 1200, 2000}, {true, true, true, false, false, false}},
  };
  for (const Case& c : cases) {
    CueTable t;
    Fill(t, show);
    CountingRefresh grid;
    PlaceLoadedBlock(t, grid, block, c.atCursor, c.cursorRow);
    EXPECT_EQ(Times(t), c.times) << c.name;
    EXPECT_EQ(Marks(t), c.marks) << c.name;
    EXPECT_TRUE(IsBlankRecord(t.EntryRow())) << c.name;
    EXPECT_TRUE(t.Modified()) << c.name;
  }
  // Equal times: the existing cue stays in front of the loaded one.
  CueTable t;
  Fill(t, show);
  CountingRefresh grid;
  PlaceLoadedBlock(t, grid, block, false, 0);
  EXPECT_EQ(t[2].Param, 0);   // the existing cue at 400
  EXPECT_EQ(t[3].Param, 12);  // the loaded one at 400
}

TEST(LoadBlock, EmptyShowAndClampedTimes) {
  CueTable t;
  CountingRefresh grid;
  std::vector<CueRecord> block(2, BlankCue());
  block[0].Time = 500;
  block[1].Time = 2000000;  // beyond 24 hours in the file
  PlaceLoadedBlock(t, grid, block, true, 0);
  // The block moves back by 500 first and is limited afterwards: 1999500 is still too late and
  // becomes MaxShowTime. Limiting before the move would leave the second cue 500 below it.
  EXPECT_EQ(Times(t), (std::vector<ShowTime>{0, MaxShowTime}));
  EXPECT_EQ(t.CueCount(), 2);
}

TEST(DeleteBlock, KeepsTheUnmarkedCuesInOrder) {
  CueTable t;
  Fill(t, {{10, B, 1}, {20, 0, 2}, {30, B, 3}, {40, 0, 4}, {50, B, 5}});
  // The result is the number of cues left, not of those deleted: five less three gives 2.
  std::uint16_t k = DeleteBlock(t);
  ASSERT_EQ(k, 2);
  EXPECT_EQ(t[0].Param, 2);
  EXPECT_EQ(t[1].Param, 4);
  // The slot behind the last remaining cue has to be blank, because it is the new entry row.
  EXPECT_TRUE(IsBlankRecord(t[2]));
  EXPECT_TRUE(t.Modified());
}

TEST(ShiftBlock, MovesMarkedCuesOrRefusesOutsideTheShow) {
  struct Case {
    const char* name;
    ShowTime amount;
    bool ok;
    std::vector<ShowTime> times;
  };
  // Marked cues at 3 s and 4 s, unmarked at 2 s and 10 s.
  const Case cases[] = {
      {"5 s back past 0", -100, false, {40, 60, 80, 200}},
      {"3 s back onto 0", -60, true, {0, 20, 40, 200}},
      {"10 s on, reordered", 200, true, {40, 200, 260, 280}},
      {"past 24 hours", MaxShowTime - 79, false, {40, 60, 80, 200}},
      {"onto 24 hours", MaxShowTime - 80, true, {40, 200, MaxShowTime - 20, MaxShowTime}},
  };
  for (const Case& c : cases) {
    CueTable t;
    Fill(t, {{40}, {60, B}, {80, B}, {200}});
    CountingRefresh grid;
    EXPECT_EQ(ShiftBlock(t, grid, c.amount), c.ok) << c.name;
    EXPECT_EQ(Times(t), c.times) << c.name;
  }
}

TEST(CopyBlock, CopiesCarryTheMarksAndRepeatLaysASeries) {
  CueTable t;
  Fill(t, {{100, B, 1}, {150, 0, 2}, {200, B, 3}});
  CountingRefresh grid;
  ASSERT_TRUE(BlockCopyFits(t));
  // The marks pass from the originals to the copies. A second call with the same 200 therefore
  // copies the cues at 300 and 400 to 500 and 600, and not the first pair again.
  ASSERT_TRUE(CopyBlock(t, grid, 200));
  EXPECT_EQ(Times(t), (std::vector<ShowTime>{100, 150, 200, 300, 400}));
  EXPECT_EQ(Marks(t), (std::vector<bool>{false, false, false, true, true}));
  ASSERT_TRUE(CopyBlock(t, grid, 200));
  EXPECT_EQ(Times(t), (std::vector<ShowTime>{100, 150, 200, 300, 400, 500, 600}));
  EXPECT_EQ(Marks(t), (std::vector<bool>{false, false, false, false, false, true, true}));
  // Params 1 and 3 show that the copies keep the content of the first originals through both
  // rounds.
  EXPECT_EQ(t[5].Param, 1);
  EXPECT_EQ(t[6].Param, 3);
  EXPECT_TRUE(IsBlankRecord(t.EntryRow()));

  // The marked cue at 500 would land at -200, so the copy is refused before a cue is added.
  EXPECT_FALSE(CopyBlock(t, grid, -700));
  EXPECT_EQ(t.CueCount(), 7);
}

TEST(CopyBlock, TheLimitCountsTheCopies) {
  struct Case {
    int cues;
    int marked;
    bool fits;
  };
  // What counts is the sum of cues and marked cues, and it may reach 1999: 1000 + 999 fits and
  // 1000 + 1000 does not. A full table of 1999 still passes when nothing is marked.
  const Case cases[] = {{1000, 999, true}, {1000, 1000, false}, {1999, 0, true}, {1999, 1, false}};
  for (const Case& c : cases) {
    CueTable t;
    std::vector<TimedCue> cues;
    for (int i = 0; i < c.cues; ++i) cues.push_back({i, static_cast<std::uint8_t>(i < c.marked ? B : 0)});
    Fill(t, cues);
    EXPECT_EQ(BlockCopyFits(t), c.fits) << c.cues << " cues, " << c.marked << " marked";
  }
}

TEST(StretchBar, StepPositionAndRange) {
  struct Case {
    ShowTime length;
    StretchBar bar;  // length, step, position, minimum, maximum
  };
  // The step is 1 below a length of 16000, 20 from there and 200 from 320000. Position, minimum
  // and maximum are counted in steps and stand for the length, its half and its double, with
  // fractions cut off. The maximum comes from the doubled length and not from the position: 319999
  // gives 639998 / 20 = 31999, where twice 15999 would be 31998.
  const Case cases[] = {
      {200, {200, 1, 200, 100, 400}},           {0, {0, 1, 0, 0, 0}},
      {15999, {15999, 1, 15999, 7999, 31998}},  {16000, {16000, 20, 800, 400, 1600}},
      {20000, {20000, 20, 1000, 500, 2000}},    {319999, {319999, 20, 15999, 7999, 31999}},
      {320000, {320000, 200, 1600, 800, 3200}},
  };
  for (const Case& c : cases) {
    StretchBar b = SetupStretchBar(c.length);
    EXPECT_EQ(b.step, c.bar.step) << c.length;
    EXPECT_EQ(b.position, c.bar.position) << c.length;
    EXPECT_EQ(b.minimum, c.bar.minimum) << c.length;
    EXPECT_EQ(b.maximum, c.bar.maximum) << c.length;
  }
}

TEST(RoundedRatio, NearestWithHalvesToEven) {
  struct Case {
    std::int64_t value, num, den, expected;
  };
  // The result is value * num / den, where an exact half goes to the even neighbour, also below
  // zero. Plain integer division would give 1 for 1.5, and adding a half before cutting would give
  // 3 for 2.5; both should be 2.
  const Case cases[] = {
      {50, 300, 200, 75},
      {1, 1, 2, 0},  // 0.5 -> 0
      {3, 1, 2, 2},  // 1.5 -> 2
      {5, 1, 2, 2},  // 2.5 -> 2
      {7, 1, 2, 4},  // 3.5 -> 4
      {2, 1, 3, 1},  // 0.67 -> 1
      {1, 1, 3, 0},
      {-3, 1, 2, -2},  // -1.5 -> -2
      {-5, 1, 2, -2},  // -2.5 -> -2
      // Products far beyond 32 bits: 1728000 × 3456000 / 1728001.
      {1728000, 3456000, 1728001, 3455998},
      {1727999, 3455998, 1727999, 3455998},
      // An exact half with a 64-bit product: 1700001 × 1700000 / 2 / 1700000.
      {1700001, 1700000, 3400000, 850000},
      {1700003, 1700000, 3400000, 850002},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundedRatio(c.value, c.num, c.den), c.expected) << c.value << "*" << c.num << "/" << c.den;
  }
}

TEST(StretchBlock, ScalesMarkedCuesAboutTheFirst) {
  struct Case {
    const char* name;
    std::vector<TimedCue> cues;
    ShowTime newLength;
    std::vector<ShowTime> expected;
    bool modified;
  };
  // A marked cue keeps its distance to the first one in proportion: going from 200 to 300, the cue
  // 50 behind it lands at 100 + 50 * 300 / 200 = 175. Halves follow the rule of RoundedRatio, so
  // from 4 to 2 the offset 1 becomes 0 and the offset 3 becomes 2. In the last case lengths double
  // and 2000000 is cut to MaxShowTime.
  const Case cases[] = {
      {"longer", {{100, B}, {150, B}, {300, B}}, 300, {100, 175, 400}, true},
      {"shorter", {{100, B}, {150, B}, {300, B}}, 100, {100, 125, 200}, true},
      {"unmarked inside keeps its time", {{100, B}, {150}, {300, B}}, 400, {100, 150, 500}, true},
      {"zero length does nothing", {{100, B}, {100, B}}, 0, {100, 100}, false},
      {"a half goes to even", {{0, B}, {1, B}, {3, B}, {4, B}}, 2, {0, 0, 2, 2}, true},
      {"cut at 24 hours", {{1000000, B}, {1100000, B}, {1500000, B}}, 1000000, {1000000, 1200000, MaxShowTime}, true},
  };
  for (const Case& c : cases) {
    CueTable t;
    Fill(t, c.cues);
    CountingRefresh grid;
    // The span is measured before the change, and StretchBlock takes the old length from it. It
    // needs two marked cues, so `enough` is checked first.
    StretchSpan span = FindStretchSpan(t);
    ASSERT_TRUE(span.enough) << c.name;
    StretchBlock(t, grid, span, c.newLength);
    EXPECT_EQ(Times(t), c.expected) << c.name;
    EXPECT_EQ(t.Modified(), c.modified) << c.name;
  }
}

TEST(StretchBlock, NeedsTwoMarkedCues) {
  CueTable t;
  Fill(t, {{100, B}, {200}});
  EXPECT_FALSE(FindStretchSpan(t).enough);
  // Fill overwrites the table from the first case. The unmarked cue at 250 lies inside the span
  // without ending it: first and last are the row numbers 1 and 3, and the length is 400 - 200.
  Fill(t, {{100}, {200, B}, {250}, {400, B}});
  StretchSpan s = FindStretchSpan(t);
  ASSERT_TRUE(s.enough);
  EXPECT_EQ(s.first, 1);
  EXPECT_EQ(s.last, 3);
  EXPECT_EQ(s.length, 200);
}

}  // namespace
}  // namespace lumora
