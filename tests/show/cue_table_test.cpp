#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/cue_table.h"

namespace lumora {
namespace {

// Writes down what the table tells its owner, as the grid would hear it.
struct Recorder : CueTableListener {
  std::vector<std::string> events;
  void CueCountChanged(std::uint16_t count) override { events.push_back("count " + std::to_string(count)); }
  void RowsChanged(std::uint16_t first, std::uint16_t last) override {
    events.push_back("rows " + std::to_string(first) + "-" + std::to_string(last));
  }
};

CueRecord Cue(std::int32_t time, std::uint8_t type = 2) {
  CueRecord r = BlankCue();
  r.Type = type;
  r.Time = time;
  r.Target = 1;
  return r;
}

// A table holding cues of the given times (type DISS) and a blank entry row.
void Fill(CueTable& t, const std::vector<std::int32_t>& times) {
  for (std::size_t i = 0; i < times.size(); ++i) t[i] = Cue(times[i]);
  t[times.size()] = BlankCue();
  t.SetCueCount(static_cast<std::uint16_t>(times.size()));
}

std::vector<std::int32_t> Times(const CueTable& t) {
  std::vector<std::int32_t> v;
  for (std::uint16_t i = 0; i < t.CueCount(); ++i) v.push_back(t[i].Time);
  return v;
}

class CueTableTest : public ::testing::Test {
 protected:
  void SetUp() override { table.SetListener(&recorder); }
  CueTable table;
  Recorder recorder;
};

TEST_F(CueTableTest, StartsEmptyWithABlankEntryRow) {
  EXPECT_EQ(table.CueCount(), 0);
  EXPECT_TRUE(IsBlankRecord(table[0]));
  EXPECT_TRUE(IsBlankRecord(table.EntryRow()));
  EXPECT_FALSE(table.Modified());
}

TEST_F(CueTableTest, SortIsStableByTimeAndCommitsTheEntryRow) {
  Fill(table, {40, 20, 20});
  table[0].Param = 0;
  table[1].Param = 1;
  table[2].Param = 2;
  recorder.events.clear();
  table.SortCues();
  EXPECT_EQ(Times(table), (std::vector<std::int32_t>{20, 20, 40}));
  EXPECT_EQ(table[0].Param, 1);
  EXPECT_EQ(table[1].Param, 2);
  EXPECT_EQ(table[2].Param, 0);
  EXPECT_EQ(table[0].SortIndex, 1);  // the former position
  EXPECT_EQ(table[3].SortIndex, 3);  // the entry row is numbered too
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"rows 0-3"}));
}

TEST_F(CueTableTest, SortKeepsEqualTimesInTheirOrderOverManyCues) {
  // Enough cues for several gap halvings; times repeat so that only the
  // SortIndex tie-break keeps the order of equal times.
  std::vector<std::int32_t> times;
  for (int i = 0; i < 300; ++i) times.push_back((i * 37) % 11);
  Fill(table, times);
  for (int i = 0; i < 300; ++i) table[i].Target = static_cast<std::uint16_t>(i);
  table.SortCues();
  for (int i = 1; i < 300; ++i) {
    ASSERT_LE(table[i - 1].Time, table[i].Time) << i;
    if (table[i - 1].Time == table[i].Time) {
      ASSERT_LT(table[i - 1].Target, table[i].Target) << i;
    }
  }
  EXPECT_EQ(table.CueCount(), 300);
}

TEST_F(CueTableTest, SortAlsoCommitsATypedEntryRow) {
  Fill(table, {30, 10});
  table.EntryRow() = Cue(5);
  table.SortCues();
  EXPECT_EQ(table.CueCount(), 3);
  // The sort leaves the entry row out; committing raises it to the last cue.
  EXPECT_EQ(Times(table), (std::vector<std::int32_t>{10, 30, 30}));
  EXPECT_TRUE(IsBlankRecord(table.EntryRow()));
}

TEST_F(CueTableTest, InsertCue) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> times;
    std::uint16_t row;
    std::vector<std::int32_t> after;
  };
  const Case cases[] = {
      {"between 100 and 141", {10, 50, 100, 141, 200}, 3, {10, 50, 100, 120, 141, 200}},
      {"before the first cue", {81, 90}, 0, {40, 81, 90}},
      {"at the entry row", {10, 70}, 2, {10, 70, 70}},
      {"entry row of an empty show", {}, 0, {0}},
      {"negative midpoint truncates toward zero", {-3, 10}, 0, {-1, -3, 10}},
      // Times loaded from a file may be out of range: the sum is a signed
      // 32-bit one and wraps.
      {"sum beyond 32 bits", {2000000000, 2000000000}, 1, {2000000000, -147483648, 2000000000}},
  };
  for (const auto& c : cases) {
    CueTable t;
    Fill(t, c.times);
    const CueRecord moved = t[c.row];
    t.InsertCue(c.row);
    EXPECT_EQ(Times(t), c.after) << c.what;
    EXPECT_EQ(t[c.row].Type, 0) << c.what;
    EXPECT_EQ(t[c.row + 1], moved) << c.what;  // the old row (or entry row) one down
    EXPECT_TRUE(IsBlankRecord(t.EntryRow())) << c.what;
    EXPECT_TRUE(t.Modified()) << c.what;
  }
}

TEST_F(CueTableTest, InsertCueTellsTheRowsFromTheNewCueOn) {
  Fill(table, {10, 20, 30});
  recorder.events.clear();
  table.InsertCue(1);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"count 4", "rows 1-4"}));
}

TEST_F(CueTableTest, InsertCueStopsAt1999Cues) {
  std::vector<std::int32_t> times(1998, 5);
  Fill(table, times);
  table.InsertCue(0);
  EXPECT_EQ(table.CueCount(), 1999);
  table.SetModified(false);
  recorder.events.clear();
  table.InsertCue(0);
  EXPECT_EQ(table.CueCount(), 1999);
  EXPECT_FALSE(table.Modified());
  EXPECT_TRUE(recorder.events.empty());
}

TEST_F(CueTableTest, InsertCueBeyondTheEntryRowDoesNothing) {
  Fill(table, {10});
  table.InsertCue(2);
  EXPECT_EQ(table.CueCount(), 1);
  EXPECT_FALSE(table.Modified());
}

TEST_F(CueTableTest, DeleteCue) {
  Fill(table, {10, 20, 30});
  recorder.events.clear();
  table.DeleteCue(2);  // the last cue: the entry row moves up to its place
  EXPECT_EQ(Times(table), (std::vector<std::int32_t>{10, 20}));
  EXPECT_TRUE(IsBlankRecord(table[2]));
  EXPECT_TRUE(table.Modified());
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"count 2", "rows 2-2"}));

  table.DeleteCue(0);
  EXPECT_EQ(Times(table), (std::vector<std::int32_t>{20}));
  EXPECT_TRUE(IsBlankRecord(table.EntryRow()));

  table.SetModified(false);
  table.DeleteCue(1);  // the entry row itself: nothing
  EXPECT_EQ(table.CueCount(), 1);
  EXPECT_FALSE(table.Modified());
}

TEST_F(CueTableTest, MoveCuesCopiesOverlappingRangesIntact) {
  struct Case {
    std::uint16_t first, last, dest;
    std::vector<std::int32_t> after;
  };
  const Case cases[] = {
      {2, 4, 1, {0, 2, 3, 4, 4, 5}},  // up: the last record is left behind
      {1, 3, 2, {0, 1, 1, 2, 3, 5}},  // down: the first record is left behind
      {1, 3, 1, {0, 1, 2, 3, 4, 5}},  // onto itself
      {3, 2, 0, {0, 1, 2, 3, 4, 5}},  // empty range
  };
  for (const auto& c : cases) {
    CueTable t;
    Fill(t, {0, 1, 2, 3, 4, 5});
    t.MoveCues(c.first, c.last, c.dest);
    EXPECT_EQ(Times(t), c.after) << c.first << ".." << c.last << " -> " << c.dest;
  }
}

TEST_F(CueTableTest, MoveCuesNeverLeavesTheTable) {
  Fill(table, {1, 2});
  table[2001] = Cue(99);
  table.MoveCues(0, 1, 2001);  // would write record 2002
  table.MoveCues(2001, 2005, 0);
  EXPECT_EQ(Times(table), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(table[2001].Time, 99);
}

TEST_F(CueTableTest, SwapCues) {
  Fill(table, {1, 2});
  table.SwapCues(0, 1);
  EXPECT_EQ(Times(table), (std::vector<std::int32_t>{2, 1}));
}

TEST_F(CueTableTest, CommitEntryRow) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> times;
    std::int32_t typedTime;  // entry row gets a DISS cue at this time
    bool typed;
    bool committed;
    std::vector<std::int32_t> after;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"blank entry row", {10}, 0, false, false, {10}, {}},
      {"first cue", {}, 7, true, true, {7}, {"count 1", "rows 0-1"}},
      {"raised to the last cue", {10, 50}, 20, true, true, {10, 50, 50}, {"count 3", "rows 1-3"}},
      {"later than the last cue", {10}, 90, true, true, {10, 90}, {"count 2", "rows 0-2"}},
  };
  for (const auto& c : cases) {
    CueTable t;
    Recorder rec;
    Fill(t, c.times);
    t.SetListener(&rec);
    if (c.typed) t.EntryRow() = Cue(c.typedTime);
    EXPECT_EQ(t.CommitEntryRow(), c.committed) << c.what;
    EXPECT_EQ(Times(t), c.after) << c.what;
    EXPECT_TRUE(IsBlankRecord(t.EntryRow())) << c.what;
    EXPECT_EQ(rec.events, c.events) << c.what;
  }
}

TEST_F(CueTableTest, AFullTableKeepsWhatWasTypedInTheEntryRow) {
  std::vector<std::int32_t> times(2000, 3);
  Fill(table, times);
  table.EntryRow() = Cue(9);
  EXPECT_FALSE(table.CommitEntryRow());
  EXPECT_EQ(table.CueCount(), 2000);
  EXPECT_EQ(table[2000].Time, 9);
  EXPECT_EQ(table[2001], CueRecord{});  // the spare stays untouched
}

TEST_F(CueTableTest, SetCueCountTouchesNoRecordAndStaysInTheTable) {
  table[0] = Cue(5);
  table.SetCueCount(0);
  EXPECT_EQ(table[0].Time, 5);
  table.SetCueCount(5000);
  EXPECT_EQ(table.CueCount(), 2000);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"count 0", "count 2000"}));
}

}  // namespace
}  // namespace lumora
