// The editing rules without the widgets: what typing, single keys, Delete,
// the marks, the slide bars, the popups, the hints and the cursor do to the
// records and what they send.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "controller/memory_transport.h"
#include "editor/cell_editing.h"
#include "editor/cursor_follow.h"
#include "editor/grid_commands.h"
#include "show/grid_text.h"
#include "show/show_time.h"

namespace lumora {
namespace {

// Remembers which cells were asked to be drawn again.
struct RefreshLog : GridRefresh {
  // RefreshRow below expands to one entry per column, so a lookup such as {0, TargetColumn}
  // succeeds whether the cell or its whole row was redrawn. Being a set, it loses order and
  // repeats.
  std::set<std::pair<int, int>> cells;
  // Kept apart from the cells and in call order, because GapOnAnInnerCueMovesEveryLaterCue
  // compares the whole sequence of starting rows.
  std::vector<int> timesFrom;
  void RefreshCell(int row, int col) override { cells.insert({row, col}); }
  void RefreshRow(int row) override {
    for (int c = 0; c < GridColumnCount; ++c) cells.insert({row, c});
  }
  // Ignored, as RefreshAllGaps is: a redraw asked for in this way leaves no trace in the log, so
  // an expectation on cells cannot rest on it.
  void RefreshRowsFrom(int) override {}
  void RefreshTimesFrom(int row) override { timesFrom.push_back(row); }
  void RefreshAllGaps() override {}
};

// Starts from BlankCue, so flags and comment stay blank unless a test sets them. Times are in
// ticks of a twentieth of a second: 100 is 5 seconds.
CueRecord Make(CueType type, std::int32_t time, std::uint8_t param = 0, std::uint8_t level = 0,
               std::uint16_t target = 0) {
  CueRecord r = BlankCue();
  r.Type = static_cast<std::uint8_t>(type);
  r.Time = time;
  r.Param = param;
  r.Level = level;
  r.Target = target;
  return r;
}

class EditingTest : public ::testing::Test {
 protected:
  // Puts the records at the front and a blank entry row right behind them, at index CueCount. The
  // modified mark is cleared last, so that a later Modified() speaks for the action under test.
  // The refresh log, the remembered values, the slides and any older records beyond the entry row
  // are left as they were, which matters where a test loads several times.
  void Load(const std::vector<CueRecord>& cues) {
    for (std::size_t i = 0; i < cues.size(); ++i) table[i] = cues[i];
    table[cues.size()] = BlankCue();
    table.SetCueCount(static_cast<std::uint16_t>(cues.size()));
    table.SetModified(false);
  }
  std::string Text(int row, int col) { return CellText(table, row, col, seconds); }

  // The order of these members matters: cells is built from table, grid, remembered and seconds,
  // and commands from cells as well, so each must be declared before the one that takes it.
  CueTable table;
  RefreshLog grid;
  RememberedValues remembered;
  bool seconds = false;
  std::array<std::uint8_t, 16> slides{};
  // The callback captures the fixture and looks into slides when it is called, so a test may set
  // the slide numbers after construction.
  CellEditing cells{table, grid, remembered, seconds, [this](int p) { return slides[static_cast<std::size_t>(p)]; }};
  std::vector<ShowTime> located;
  // Clock settings are collected in located in call order; no real clock is involved.
  GridCommands commands{table, grid, cells, remembered, [this](ShowTime t) { located.push_back(t); }};
};

// Characters that are no hex digits are skipped, not taken as the end: "x1y2" reads as 12 hex,
// which is 18. No digits give 0, and a result above the limit becomes the limit, so twelve F give
// 254 instead of overflowing and "7" with limit 5 gives 5.
TEST(EditingRules, ParseHexField) {
  struct Case {
    const char* text;
    int max;
    int want;
  } cases[] = {{"", 254, 0},     {"  ", 254, 0},    {" ff", 254, 254},          {" CD", 254, 205},
               {" 0a", 254, 10}, {"x1y2", 254, 18}, {"FFFFFFFFFFFF", 254, 254}, {"7", 5, 5},
               {"g", 254, 0}};
  for (const Case& c : cases) EXPECT_EQ(ParseHexField(c.text, c.max), c.want) << c.text;
}

// The parameter and level columns depend on the cue type as well as the column. A mask does not
// tell whether a cell edits in place: FADE has one in the level column but is not edited there,
// while the comment is edited with an empty one. Both functions are therefore checked for each
// case.
TEST(EditingRules, WhichCellsEditInPlaceAndTheirMasks) {
  struct Case {
    int col;
    CueType type;
    bool inPlace;
    const char* mask;
  } cases[] = {
      {TimeColumn, CueType::Blank, true, "00:00.00"}, {GapColumn, CueType::Puls, true, "00.00"},
      {CommentColumn, CueType::Home, true, ""},       {ParamColumn, CueType::Diss, true, "00.0"},
      {ParamColumn, CueType::Tray, true, " 00"},      {ParamColumn, CueType::Zoom, true, " 00"},
      {ParamColumn, CueType::Ctrl, true, " AA"},      {ParamColumn, CueType::Volt, true, " 0.0"},
      {ParamColumn, CueType::Puls, false, ""},        {ParamColumn, CueType::Snap, false, ""},
      {LevelColumn, CueType::Ctrl, true, " AA"},      {LevelColumn, CueType::Fade, false, " AA"},
      {TypeColumn, CueType::Ctrl, false, ""},         {TargetColumn, CueType::Tray, false, ""},
      {WaitMarkColumn, CueType::Blank, false, ""},    {LineNumberColumn, CueType::Blank, false, ""},
  };
  for (const Case& c : cases) {
    auto type = static_cast<std::uint8_t>(c.type);
    EXPECT_EQ(EditsInPlace(c.col, type), c.inPlace) << c.col << " " << int(type);
    EXPECT_EQ(EditMask(c.col, type, false), c.mask) << c.col << " " << int(type);
  }
  // The last argument selects plain seconds in place of minutes and seconds for the time.
  EXPECT_EQ(EditMask(TimeColumn, 0, true), "00000.00");
}

TEST(EditingRules, CommaBecomesDotOnlyInNumberColumns) {
  // Runs over all columns, so a column added to the grid has to be sorted into the numeric list or
  // keep its comma.
  for (int col = 0; col < GridColumnCount; ++col) {
    bool numeric = col == TimeColumn || col == ParamColumn || col == LevelColumn || col == GapColumn;
    EXPECT_EQ(FormKeyPress(col, ','), numeric ? '.' : ',') << col;
    EXPECT_EQ(FormKeyPress(col, 'x'), 'x');
  }
}

TEST_F(EditingTest, StartingTexts) {
  // The times are chosen for the gaps: rows 0 and 1 are 25 ticks apart, shown as 01.25, while rows
  // 2 and 3 are 2000 ticks apart. That is 100 seconds, too many for two digits, hence the
  // asterisks.
  Load({Make(CueType::Diss, 100, 5), Make(CueType::Diss, 125, 200), Make(CueType::Tray, 130, 7),
        Make(CueType::Ctrl, 2130, 205, 10), Make(CueType::Volt, 2200, 55), Make(CueType::Snap, 2200)});
  struct Case {
    int row, col;
    // No value means the cell offers no text to edit; a string of spaces is an editable cell that
    // is still empty, as the gap of the last cue is.
    std::optional<std::string> want;
  } cases[] = {
      {0, ParamColumn, " 2.5"},       {1, ParamColumn, " 0.2"},    {2, ParamColumn, " 07"},
      {3, ParamColumn, " CD"},        {3, LevelColumn, " 0A"},     {4, ParamColumn, " 5.5"},
      {5, ParamColumn, std::nullopt}, {0, GapColumn, "01.25"},     {2, GapColumn, "**.**"},
      {5, GapColumn, "     "},        {0, TimeColumn, " 0:05.00"}, {0, CommentColumn, std::string(20, ' ')},
      {0, TypeColumn, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(StartText(table, c.col, c.row, false), c.want) << c.row << "," << c.col;
}

TEST_F(EditingTest, OpeningTheEditorCountsAsAChange) {
  Load({Make(CueType::Altn, 10)});
  cells.GetEditText(TypeColumn, 0);  // no text at all
  EXPECT_TRUE(table.Modified());
}

// A rate is stored in half seconds and rounded down: 01.7 becomes 3 and is shown as 1.5. Below
// half a second there is one special value, 200, shown as 0.2; 00.2 to 00.4 all land on it, while
// 00.1 becomes 0. The largest typed rate, 99.9, gives 199, just short of the special value.
TEST_F(EditingTest, RatesTypedIntoTheParameterColumn) {
  struct Case {
    const char* typed;
    int param;
    const char* shown;
  } cases[] = {{"00.3", 200, " 0.2"}, {"00.2", 200, " 0.2"}, {"00.4", 200, " 0.2"}, {"00.1", 0, " 0.0"},
               {"01.7", 3, " 1.5"},   {"99.9", 199, "99.5"}, {" 2. ", 4, " 2.0"},   {"00.5", 1, " 0.5"}};
  for (const Case& c : cases) {
    Load({Make(CueType::Diss, 10)});
    cells.SetEditText(ParamColumn, 0, c.typed);
    EXPECT_EQ(table[0].Param, c.param) << c.typed;
    EXPECT_EQ(Text(0, ParamColumn), c.shown) << c.typed;
  }
}

// The limit depends on the type: TRAY and BACK stop at 80, ZOOM accepts 95, and a CTRL byte stops
// at 254. PULS is not edited in place, so text set there leaves the parameter at 0.
TEST_F(EditingTest, CountsAndDataBytesAreLimited) {
  struct Case {
    CueType type;
    int col;
    const char* typed;
    int param, level;
  } cases[] = {{CueType::Tray, ParamColumn, "95", 80, 0},   {CueType::Back, ParamColumn, " 81", 80, 0},
               {CueType::Zoom, ParamColumn, "95", 95, 0},   {CueType::Volt, ParamColumn, " 5.5", 55, 0},
               {CueType::Ctrl, ParamColumn, " ff", 254, 0}, {CueType::Ctrl, LevelColumn, " 1b", 0, 27},
               {CueType::Puls, ParamColumn, "12", 0, 0}};
  for (const Case& c : cases) {
    Load({Make(c.type, 10)});
    cells.SetEditText(c.col, 0, c.typed);
    EXPECT_EQ(table[0].Param, c.param) << c.typed;
    EXPECT_EQ(table[0].Level, c.level) << c.typed;
  }
  // Loaded anew because the loop ends on a PULS cue. The cell must show the limited value, FE, and
  // not the FF that was typed.
  Load({Make(CueType::Ctrl, 10)});
  cells.SetEditText(ParamColumn, 0, " ff");
  EXPECT_EQ(Text(0, ParamColumn), " FE");
}

// A typed time is pulled to the nearer bound when it lies outside its neighbours: 1 second is 20
// ticks and becomes 100, one minute is 1200 ticks and becomes 400. 80 minutes on the last cue is
// 96000 ticks and is stored unchanged.
TEST_F(EditingTest, TimesStayBetweenTheNeighbours) {
  struct Case {
    int row;
    const char* typed;
    ShowTime want;
  } cases[] = {
      {1, "00:01.00", 100},                          // earlier than the previous cue
      {1, "01:00.00", 400},                          // later than the next cue
      {1, "00:15.00", 300},                          // in between
      {2, "80:00.00", 96000},                        // the last cue reaches to 24 hours
      {0, "00:00.00", 0},     {3, "00:00.00", 400},  // the entry row: not before the last cue
  };
  for (const Case& c : cases) {
    Load({Make(CueType::Altn, 100), Make(CueType::Altn, 200), Make(CueType::Altn, 400)});
    cells.SetEditText(TimeColumn, c.row, c.typed);
    EXPECT_EQ(table[static_cast<std::size_t>(c.row)].Time, c.want) << c.row << " " << c.typed;
  }
  // With seconds on, the same column reads a plain number of seconds: 123.45 is 123 * 20 ticks
  // plus 9 for the 0.45. The second cue sits at 10000 so that it does not limit the 2469.
  seconds = true;
  Load({Make(CueType::Altn, 100), Make(CueType::Altn, 10000)});
  cells.SetEditText(TimeColumn, 0, "00123.45");
  EXPECT_EQ(table[0].Time, 123 * 20 + 9);
}

TEST_F(EditingTest, GapOnAnInnerCueMovesEveryLaterCue) {
  Load({Make(CueType::Altn, 100), Make(CueType::Altn, 110), Make(CueType::Altn, 150), Make(CueType::Altn, 170)});
  // Two seconds are 40 ticks, exactly the gap already there, so no time changes. The times are
  // still asked to be redrawn from row 2, which is the first entry expected in timesFrom.
  cells.SetEditText(GapColumn, 1, "02.00");
  EXPECT_EQ(table[0].Time, 100);
  EXPECT_EQ(table[1].Time, 110);
  EXPECT_EQ(table[2].Time, 150);
  EXPECT_EQ(table[3].Time, 170);
  // The gap grows from 10 to 40 ticks, and the difference of 30 is added to all the cues behind
  // row 0, so the distances between them stay the same.
  cells.SetEditText(GapColumn, 0, "02.00");
  EXPECT_EQ(table[1].Time, 140);
  EXPECT_EQ(table[2].Time, 180);
  EXPECT_EQ(table[3].Time, 200);
  EXPECT_EQ(table.CueCount(), 4);
  EXPECT_EQ(grid.timesFrom, (std::vector<int>{2, 1}));
}

TEST_F(EditingTest, GapOnTheLastCueMakesANewCue) {
  Load({Make(CueType::Altn, 100), Make(CueType::Diss, 300)});
  // There is no later cue to move, so the gap places a new blank one at 300 + 40 = 340. It counts
  // as a cue although its type is 0, and the entry row moves down to index 3.
  cells.SetEditText(GapColumn, 1, "02.00");
  ASSERT_EQ(table.CueCount(), 3);
  EXPECT_EQ(table[2].Type, 0);
  EXPECT_EQ(table[2].Time, 340);
  EXPECT_TRUE(IsBlankRecord(table[3]));
  // On the entry row the gap changes nothing.
  cells.SetEditText(GapColumn, 3, "05.00");
  EXPECT_EQ(table.CueCount(), 3);
  EXPECT_TRUE(IsBlankRecord(table[3]));
}

// The limit counts characters, not UTF-8 bytes: the kept text has 20 characters but 21 bytes
// because of the umlaut. The shorter second comment must be filled up with blanks, or the tail of
// the first would still show.
TEST_F(EditingTest, CommentIsCutToTwentyCharacters) {
  Load({Make(CueType::Altn, 100)});
  cells.SetEditText(CommentColumn, 0, "Sonnenuntergang über dem Meer");
  EXPECT_EQ(Text(0, CommentColumn), "Sonnenuntergang über");
  cells.SetEditText(CommentColumn, 0, "kurz");
  EXPECT_EQ(Text(0, CommentColumn), "kurz                ");
}

TEST_F(EditingTest, TypeLetterOnTheEntryRowMakesACue) {
  Load({Make(CueType::Altn, 100)});
  // Set so that the parameter of the new FADE can be traced to the remembered rate. The level 5 is
  // what applies while no fade level has been entered, and the time is taken over from the last
  // cue.
  remembered.LastRate = 6;
  EXPECT_TRUE(cells.KeyPress(TypeColumn, 1, 'f'));
  ASSERT_EQ(table.CueCount(), 2);
  EXPECT_EQ(table[1].type(), CueType::Fade);
  EXPECT_EQ(table[1].Param, 6);
  EXPECT_EQ(table[1].Level, 5);
  EXPECT_EQ(table[1].Time, 100);
  EXPECT_TRUE(table.Modified());
}

// What KeyPress returns is checked as well: true for a type letter, even one that repeats the
// type, and false for an unknown key or Backspace. Backspace blanks the type alone and leaves
// parameter and level standing.
TEST_F(EditingTest, TypeChangesKeepOrSetTheDefaults) {
  struct Case {
    CueType from;
    std::uint8_t param, level;
    char key;
    CueType to;
    int wantParam, wantLevel;
    bool moves;
  } cases[] = {
      {CueType::Altn, 7, 0, 'd', CueType::Diss, 7, 0, true},  // rates keep their rate
      {CueType::Diss, 7, 0, 'f', CueType::Fade, 7, 5, true},  // ... and FADE takes its level
      {CueType::Diss, 7, 0, 't', CueType::Tray, 0, 0, true},
      {CueType::Tray, 7, 0, 'n', CueType::Next, 1, 0, true},
      {CueType::Tray, 7, 0, 'b', CueType::Back, 1, 0, true},
      {CueType::Snap, 7, 3, 'p', CueType::Puls, 2, 2, true},
      {CueType::Snap, 7, 3, 'c', CueType::Ctrl, 205, 0, true},
      {CueType::Snap, 7, 3, 'a', CueType::Altn, 0, 0, true},
      {CueType::Tray, 7, 3, 't', CueType::Tray, 7, 3, true},   // the same type: nothing new
      {CueType::Fade, 7, 9, 'f', CueType::Fade, 7, 5, true},   // FADE always takes the level
      {CueType::Tray, 7, 3, 'q', CueType::Tray, 7, 3, false},  // no type letter
      {CueType::Tray, 7, 3, BackspaceKey, CueType::Blank, 7, 3, false},
  };
  for (const Case& c : cases) {
    Load({Make(c.from, 10, c.param, c.level, 0x0003)});
    bool moved = cells.KeyPress(TypeColumn, 0, c.key);
    EXPECT_EQ(table[0].type(), c.to) << c.key;
    EXPECT_EQ(table[0].Param, c.wantParam) << c.key;
    EXPECT_EQ(table[0].Level, c.wantLevel) << c.key;
    EXPECT_EQ(moved, c.moves) << c.key;
    // True when exactly one of the two types is CTRL. A CTRL target is a protocol number while
    // other types hold a projector or relay mask there, so a value carried across would take on
    // another meaning.
    const bool ctrlChange = (c.from == CueType::Ctrl) != (c.to == CueType::Ctrl);
    EXPECT_EQ(table[0].Target, ctrlChange ? 0 : 0x0003) << c.key;
  }
}

TEST_F(EditingTest, ChangingToOrFromCtrlClearsTheTarget) {
  Load({Make(CueType::Ctrl, 10, 0, 0, 3)});
  cells.KeyPress(TypeColumn, 0, 'a');
  EXPECT_EQ(table[0].Target, 0);
  // Written straight into the record, so that the change back to CTRL has something to clear;
  // after the first key the target is already 0.
  table[0].Target = 5;
  cells.KeyPress(TypeColumn, 0, 'c');
  EXPECT_EQ(table[0].Target, 0);
  EXPECT_TRUE(grid.cells.count({0, TargetColumn}));
}

// The same letter means different things by cell. R is first taken as a type letter or, in a CTRL
// target, as a protocol; elsewhere it toggles the relative mark. The target starts at 2 so that a
// key wrongly taken as a target letter would show.
TEST_F(EditingTest, MarkKeys) {
  struct Case {
    CueType type;
    int col;
    char key;
    std::uint8_t flags;
    CueType afterType;
    std::uint16_t target;
  } cases[] = {
      {CueType::Ctrl, TypeColumn, 'x', WaitMark, CueType::Ctrl, 2},  // the protocol stays
      {CueType::Altn, TypeColumn, '*', BlockMark, CueType::Altn, 2},
      {CueType::Altn, TypeColumn, 'r', 0, CueType::Rel, 2},  // R is REL in the type column
      {CueType::Altn, WaitMarkColumn, 'r', RelativeMark, CueType::Altn, 2},
      {CueType::Ctrl, TargetColumn, 'r', 0, CueType::Ctrl, 3},  // R is RC5 in a CTRL target
      {CueType::Altn, TargetColumn, 'r', RelativeMark, CueType::Altn, 2},
      {CueType::Puls, LevelColumn, 'X', WaitMark, CueType::Puls, 2},
  };
  for (const Case& c : cases) {
    Load({Make(c.type, 10, 0, 0, 2)});
    cells.KeyPress(c.col, 0, c.key);
    EXPECT_EQ(table[0].Flags, c.flags) << c.col << c.key;
    EXPECT_EQ(table[0].type(), c.afterType) << c.col << c.key;
    EXPECT_EQ(table[0].Target, c.target) << c.col << c.key;
  }
  // In a cell edited in place the key belongs to the editor.
  Load({Make(CueType::Diss, 10)});
  // DISS edits its rate in place, so X must reach the editor and not set the wait mark.
  cells.KeyPress(ParamColumn, 0, 'x');
  EXPECT_EQ(table[0].Flags, 0);
}

TEST_F(EditingTest, TargetKeys) {
  Load({Make(CueType::Ctrl, 10)});
  // The cue is not reloaded between these keys. B is no protocol letter, so the 3 left by R must
  // survive it, and Backspace then clears it.
  std::pair<char, int> ctrl[] = {{'a', 1}, {'e', 2}, {'r', 3}, {'b', 3}, {BackspaceKey, 0}};
  for (auto [key, want] : ctrl) {
    cells.KeyPress(TargetColumn, 0, key);
    EXPECT_EQ(table[0].Target, want) << key;
  }
  Load({Make(CueType::Altn, 10)});
  // In a projector mask a letter toggles its bit: the second C takes back the first, which leaves
  // A and P.
  for (char k : {'a', 'c', 'p', 'c'}) cells.KeyPress(TargetColumn, 0, k);
  EXPECT_EQ(Text(0, TargetColumn), "AP");
  cells.KeyPress(TargetColumn, 0, BackspaceKey);
  EXPECT_EQ(table[0].Target, 0);
}

TEST_F(EditingTest, TrayProposesTheNextSlide) {
  // The index is the projector, so C reads entry 2 and proposes 41 + 1 = 42.
  slides[2] = 41;
  slides[3] = 80;
  Load({Make(CueType::Tray, 10, 9)});
  cells.KeyPress(TargetColumn, 0, 'c');
  EXPECT_EQ(table[0].Param, 42);
  // Moved away from 42 so that a proposal made again on switching C off would be noticed.
  table[0].Param = 9;
  cells.KeyPress(TargetColumn, 0, 'c');  // C off again: Param left alone
  EXPECT_EQ(table[0].Param, 9);
  cells.KeyPress(TargetColumn, 0, 'd');  // the ring wraps after 80
  EXPECT_EQ(table[0].Param, 0);
  // C and D are now both set. Had C made a proposal, the parameter would be 42 and not the 0 left
  // by D.
  cells.KeyPress(TargetColumn, 0, 'c');  // two projectors: no proposal
  EXPECT_EQ(table[0].Param, 0);
}

// A PULS digit is stored one lower than the key, '1' as 0 and '9' as 8, with '0' stored as 10. A
// FADE level keeps the digit itself, '0' standing for 10 and S for 0. The starting values 9 and 7
// show that the other column, and both after an unknown key, stay untouched.
TEST_F(EditingTest, PulseAndFadeDigits) {
  struct Case {
    CueType type;
    int col;
    char key;
    int param, level;
  } cases[] = {{CueType::Puls, ParamColumn, '1', 0, 7},  {CueType::Puls, ParamColumn, '9', 8, 7},
               {CueType::Puls, ParamColumn, '0', 10, 7}, {CueType::Puls, LevelColumn, '4', 9, 3},
               {CueType::Fade, LevelColumn, '0', 9, 10}, {CueType::Fade, LevelColumn, 's', 9, 0},
               {CueType::Fade, LevelColumn, '3', 9, 3},  {CueType::Fade, LevelColumn, 'q', 9, 7}};
  for (const Case& c : cases) {
    Load({Make(c.type, 10, 9, 7)});
    cells.KeyPress(c.col, 0, c.key);
    EXPECT_EQ(table[0].Param, c.param) << c.key;
    EXPECT_EQ(table[0].Level, c.level) << c.key;
  }
  // The digits are remembered for the next cue of that type.
  Load({Make(CueType::Puls, 10)});
  cells.KeyPress(ParamColumn, 0, '5');
  cells.KeyPress(LevelColumn, 0, '7');
  // Loading another table does not reset remembered, so the pulse values must outlive the FADE
  // entry. They are remembered in stored form: keys 5 and 7 give 4 and 6.
  Load({Make(CueType::Fade, 10)});
  cells.KeyPress(LevelColumn, 0, '8');
  EXPECT_EQ(remembered.LastPulseParam, 4);
  EXPECT_EQ(remembered.LastPulseLevel, 6);
  EXPECT_EQ(remembered.LastFadeLevel, 8);
}

TEST_F(EditingTest, DeleteKeyByColumn) {
  // Every field that Delete can clear is filled, so each case shows both what goes and what must
  // stay.
  CueRecord full = Make(CueType::Altn, 100, 4, 3, 5);
  full.Flags = WaitMark | BlockMark | RelativeMark;
  full.Comment[0] = 'K';
  struct Case {
    int col;
    CueRecord want;
  };
  CueRecord noWait = full, noRel = full, noBlock = full, noTarget = full, noParam = full, noLevel = full,
            emptied = full;
  noWait.Flags &= ~WaitMark;
  noRel.Flags &= ~RelativeMark;
  noBlock.Flags &= ~BlockMark;
  noTarget.Target = 0;
  noParam.Param = 0;
  noLevel.Level = 0;
  // Delete in the type or time column empties the cue but keeps its time and comment, and the line
  // itself remains.
  emptied.Type = emptied.Target = emptied.Param = emptied.Level = emptied.Flags = 0;
  Case cases[] = {{WaitMarkColumn, noWait}, {RelativeMarkColumn, noRel}, {BlockMarkColumn, noBlock},
                  {TargetColumn, noTarget}, {ParamColumn, noParam},      {LevelColumn, noLevel},
                  {TypeColumn, emptied},    {TimeColumn, emptied},       {GapColumn, full},
                  {CommentColumn, full},    {LineNumberColumn, full}};
  for (const Case& c : cases) {
    Load({full, Make(CueType::Snap, 200)});
    commands.DeleteKey(c.col, 0);
    EXPECT_EQ(table[0], c.want) << c.col;
    EXPECT_EQ(table.CueCount(), 2);
    // Holds for the gap, comment and line number columns too, where the record comes out
    // unchanged.
    EXPECT_TRUE(table.Modified()) << c.col;
  }
}

// The line goes in two steps: the first Delete empties the cue, and the second finds it empty and
// removes it, so the DISS cue moves up to row 1.
TEST_F(EditingTest, SecondDeleteRemovesTheLine) {
  Load({Make(CueType::Snap, 50), Make(CueType::Altn, 100), Make(CueType::Diss, 200)});
  commands.DeleteKey(TypeColumn, 1);
  EXPECT_EQ(table.CueCount(), 3);
  commands.DeleteKey(TypeColumn, 1);
  ASSERT_EQ(table.CueCount(), 2);
  EXPECT_EQ(table[1].type(), CueType::Diss);
  // The entry row stays.
  commands.DeleteKey(TypeColumn, 2);
  EXPECT_EQ(table.CueCount(), 2);
}

TEST_F(EditingTest, InsertIsRefusedAt1999Cues) {
  // One below the limit, so the first insert still fits and the second meets the full table.
  std::vector<CueRecord> cues(1998, Make(CueType::Snap, 10));
  Load(cues);
  commands.InsertKey(5);
  EXPECT_EQ(table.CueCount(), 1999);
  commands.InsertKey(5);
  EXPECT_EQ(table.CueCount(), 1999);
}

TEST_F(EditingTest, DraggingPaintsTheMarkOfTheFirstRow) {
  std::vector<CueRecord> cues(13, Make(CueType::Snap, 10));
  cues[8].Flags = BlockMark;  // painted over, not toggled
  Load(cues);
  // Row 5 is unmarked, so this stroke sets marks. That choice is kept for the rows that follow,
  // which is why the marked row 8 stays marked instead of being toggled off.
  EXPECT_TRUE(commands.MouseDownOnMark(BlockMarkColumn, 5, true));
  for (int row = 6; row <= 13; ++row) {  // down to the entry row
    commands.MouseMove(BlockMarkColumn, row);
    commands.MouseMove(WaitMarkColumn, row);  // another column is ignored
  }
  commands.MouseUp();
  // The button is up, so this move must leave row 4 alone.
  commands.MouseMove(BlockMarkColumn, 4);
  for (int row = 0; row < 13; ++row)
    EXPECT_EQ(table[static_cast<std::size_t>(row)].Flags, row >= 5 && row <= 12 ? BlockMark : 0) << row;
  // Dragging over the entry row makes no cue, unlike a click on it, which
  // MarkClickOnTheEntryRowMakesACue covers.
  EXPECT_EQ(table.CueCount(), 13);
  EXPECT_TRUE(IsBlankRecord(table[13]));
  // Starting on a marked row clears.
  EXPECT_TRUE(commands.MouseDownOnMark(BlockMarkColumn, 6, true));
  commands.MouseMove(BlockMarkColumn, 7);
  EXPECT_EQ(table[6].Flags, 0);
  EXPECT_EQ(table[7].Flags, 0);
  // A right click toggles but does not paint.
  commands.MouseUp();
  EXPECT_TRUE(commands.MouseDownOnMark(WaitMarkColumn, 1, false));
  commands.MouseMove(WaitMarkColumn, 2);
  EXPECT_EQ(table[1].Flags, WaitMark);
  EXPECT_EQ(table[2].Flags, 0);
  // A column without a mark reports false and so does not start a stroke.
  EXPECT_FALSE(commands.MouseDownOnMark(TypeColumn, 1, true));
}

TEST_F(EditingTest, MarkClickOnTheEntryRowMakesACue) {
  Load({Make(CueType::Snap, 10)});
  commands.MouseDownOnMark(WaitMarkColumn, 1, true);
  EXPECT_EQ(table.CueCount(), 2);
  EXPECT_EQ(table[1].Flags, WaitMark);
}

// The range is given as offsets from the cue's own time, bounded by its neighbours and by one
// minute, 1200 ticks, either way. For 1000 between 400 and 1500 that is -600 to 500. With the
// previous cue 2900 ticks away the minute bounds it at -1200, and a cue at 0 cannot go lower.
TEST_F(EditingTest, TimeBarRanges) {
  struct Case {
    std::vector<ShowTime> times;
    int row;
    int min, max;
  } cases[] = {{{400, 1000, 1500}, 1, -600, 500},
               {{990, 1000}, 1, -10, 1200},
               {{0, 5000}, 0, 0, 1200},
               {{100, 3000, 3100}, 1, -1200, 100}};
  for (const Case& c : cases) {
    std::vector<CueRecord> cues;
    for (ShowTime t : c.times) cues.push_back(Make(CueType::Snap, t));
    Load(cues);
    SlideBarSetup s = commands.OpenTimeBar(c.row);
    EXPECT_EQ(s.Min, c.min);
    EXPECT_EQ(s.Max, c.max);
    EXPECT_EQ(s.Position, 0);
  }
  EXPECT_EQ(SlideBarHeight(1, 19), 59);
  EXPECT_EQ(SlideBarHeight(10, 19), 199);
}

TEST_F(EditingTest, TimeBarMovesTheCueAndLocatesTheClock) {
  Load({Make(CueType::Snap, 400), Make(CueType::Snap, 1000), Make(CueType::Snap, 1500)});
  commands.OpenTimeBar(1);
  // The offset counts from the time the cue had when the bar was opened, not from the last change:
  // 1000 + 300 = 1300, then 1000 - 100 = 900 and not 1200. The bar therefore has to be opened
  // before the changes.
  commands.TimeBarChange(1, 300);
  commands.TimeBarChange(1, -100);
  EXPECT_EQ(table[1].Time, 900);
  EXPECT_EQ(located, (std::vector<ShowTime>{1300, 900}));
  // Moving row 1 changes the distance shown in the row before it, so that gap cell needs redrawing
  // too.
  EXPECT_TRUE(grid.cells.count({0, GapColumn}));
  EXPECT_TRUE(table.Modified());
}

TEST_F(EditingTest, GapBarMovesEveryLaterCue) {
  Load({Make(CueType::Snap, 0), Make(CueType::Snap, 10), Make(CueType::Snap, 20), Make(CueType::Snap, 3000),
        Make(CueType::Snap, 3010), Make(CueType::Snap, 3030)});
  SlideBarSetup s = commands.OpenGapBar(3);
  EXPECT_EQ(s.Min, 0);
  EXPECT_EQ(s.Max, 1200);
  EXPECT_EQ(s.Position, 10);
  // Here the value is the new gap itself and not an offset. It grows from 10 to 30 ticks, so the
  // two later cues each move by 20.
  commands.GapBarChange(3, 30);
  EXPECT_EQ(table[3].Time, 3000);
  EXPECT_EQ(table[4].Time, 3030);
  EXPECT_EQ(table[5].Time, 3050);
  EXPECT_EQ(commands.OpenGapBar(2).Position, 1200);  // limited to a minute
  EXPECT_EQ(commands.OpenGapBar(5).Position, 0);     // the last cue
  // Unlike a gap typed on the last cue, the bar makes no new cue there and moves nothing.
  commands.GapBarChange(5, 40);
  EXPECT_EQ(table[5].Time, 3050);
  EXPECT_EQ(table.CueCount(), 6);
}

TEST_F(EditingTest, PopupItems) {
  Load({Make(CueType::Diss, 10), Make(CueType::Tray, 20), Make(CueType::Ctrl, 30)});
  // Item 1 is the special rate 200 and item 13 is 32 half seconds, 16 seconds. The choice is
  // remembered like a typed rate.
  commands.RateItem(0, 1);
  EXPECT_EQ(table[0].Param, 200);
  EXPECT_EQ(Text(0, ParamColumn), " 0.2");
  commands.RateItem(0, 13);
  EXPECT_EQ(table[0].Param, 32);
  EXPECT_EQ(remembered.LastRate, 32);
  slides[1] = 6;
  // Item 1 sets bit 1, giving target 2, and like the target key on a TRAY cue it proposes the
  // slide after the current one, 6 + 1 = 7.
  commands.MaskItem(1, 1);
  EXPECT_EQ(table[1].Target, 2);
  EXPECT_EQ(table[1].Param, 7);
  commands.CtrlItem(2, 2);
  EXPECT_EQ(Text(2, TargetColumn), "RC5  ");
}

// The entry row has no time or gap to drag, so both bars are refused there, but the type popup
// opens. In the parameter and level columns the type decides, and types edited in place there,
// such as TRAY and CTRL, get no popup.
TEST(EditingRules, WhichPopupARightClickOpens) {
  auto t = [](CueType c) { return static_cast<std::uint8_t>(c); };
  struct Case {
    int col;
    CueType type;
    bool entry;
    GridPopup want;
  } cases[] = {
      {TimeColumn, CueType::Snap, false, GridPopup::TimeBar}, {TimeColumn, CueType::Blank, true, GridPopup::None},
      {TypeColumn, CueType::Blank, true, GridPopup::Cuetyp},  {TargetColumn, CueType::Ctrl, false, GridPopup::Ctrl},
      {TargetColumn, CueType::Rel, false, GridPopup::Mask},   {ParamColumn, CueType::Fade, false, GridPopup::Rate},
      {ParamColumn, CueType::Puls, false, GridPopup::Pulse},  {ParamColumn, CueType::Tray, false, GridPopup::None},
      {LevelColumn, CueType::Fade, false, GridPopup::Level},  {LevelColumn, CueType::Puls, false, GridPopup::Pulse},
      {LevelColumn, CueType::Ctrl, false, GridPopup::None},   {GapColumn, CueType::Snap, false, GridPopup::GapBar},
      {GapColumn, CueType::Blank, true, GridPopup::None},     {CommentColumn, CueType::Snap, false, GridPopup::None}};
  for (const Case& c : cases) EXPECT_EQ(PopupFor(c.col, t(c.type), c.entry), c.want) << c.col;
}

// A column or type without a hint yields a single blank, not an empty string; 11 stands for a
// column that has none.
TEST(EditingRules, ColumnHints) {
  auto t = [](CueType c) { return static_cast<std::uint8_t>(c); };
  struct Case {
    UiLanguage lang;
    int col;
    CueType type;
    const char* want;
  } cases[] = {
      {UiLanguage::German, LevelColumn, CueType::Puls, " Dauer der   Hell -Phase"},
      {UiLanguage::German, ParamColumn, CueType::Puls, " Dauer der Dunkel-Phase"},
      {UiLanguage::English, TargetColumn, CueType::Rel, " select relays"},
      {UiLanguage::German, TargetColumn, CueType::Rel, " Relais wählen"},
      {UiLanguage::Dutch, TargetColumn, CueType::Altn, " welke projectoren?"},
      {UiLanguage::English, ParamColumn, CueType::Snap, " "},
      {UiLanguage::Dutch, LevelColumn, CueType::Fade, " licht niveau in % of STOP "},
      {UiLanguage::English, WaitMarkColumn, CueType::Blank, " Wait-Marker ( X )"},
      {UiLanguage::German, GapColumn, CueType::Blank, " Relativzeit zum nächsten Cue"},
      {UiLanguage::Dutch, BlockMarkColumn, CueType::Blank, " Blok marker"},
      {UiLanguage::English, 11, CueType::Blank, " "},
  };
  for (const Case& c : cases) EXPECT_EQ(ColumnHint(c.lang, c.col, t(c.type)), c.want) << c.col;
}

// A clock that remembers what was set.
struct PlainClock : ShowClock {
  std::int32_t counter = 0;
  std::uint8_t source = 0;
  std::int32_t ReadCounter() override { return counter; }
  // Converts the show time first, since ReadCounter hands back the counter form.
  void SetClock(std::int32_t t) override { counter = static_cast<std::int32_t>(CounterOfShowTime(t)); }
  std::uint8_t CurrentClockSource() override { return source; }
};

// Runs CursorFollow against a transport in memory. Expected bytes are not spelled out: Sent and
// Resync produce them by calling the sending functions directly on a copy of the link, so these
// tests check which cues are sent and not how a cue is encoded.
class FollowTest : public EditingTest {
 protected:
  void SetUp() override {
    link.Transport = &wire;
    link.ProjectorsActive = true;
    std::vector<CueRecord> cues;
    for (int i = 0; i < 8; ++i) {
      // Slide numbers 10 to 17 and projectors 0 to 2 in turn make neighbouring cues differ, so
      // sending the wrong row changes the bytes.
      cues.push_back(Make(CueType::Tray, 100 * i, static_cast<std::uint8_t>(10 + i), 0,
                          static_cast<std::uint16_t>(1u << (i % 3))));
    }
    cues[0].Time = 0;
    Load(cues);
  }
  // What SendCue of these rows writes, learnt on a link of its own.
  std::string Sent(std::initializer_list<int> rows) {
    MemoryTransport m;
    // The copy takes over the settings of the link at this moment but writes to its own transport,
    // so wire holds nothing except what follow sent.
    ControllerLink l = link;
    l.Transport = &m;
    // One more than the cue count, so that the span takes in the entry row.
    std::span<const CueRecord> rec(&table[0], table.CueCount() + 1u);
    for (int r : rows) SendCue(l, rec, table.CueCount(), static_cast<std::uint16_t>(r));
    return m.bytes;
  }
  std::string Resync(int row) {
    MemoryTransport m;
    ControllerLink l = link;
    l.Transport = &m;
    std::span<const CueRecord> rec(&table[0], table.CueCount() + 1u);
    ResyncController(l, rec, table.CueCount(), static_cast<std::uint16_t>(row));
    return m.bytes;
  }

  MemoryTransport wire;
  ControllerLink link;
  ProjectorModel model;
  PlainClock clock;
  bool play = false;
  // Declared last because it is built from the members above. Play mode is asked through the
  // callback, so a test can switch it between two moves.
  CursorFollow follow{table, link, model, clock, [this] { return play; }, [this](ShowTime t) { located.push_back(t); }};
};

TEST_F(FollowTest, OneOrTwoRowsDownPerformTheCues) {
  // The row being left is the one performed: going from 4 to 5 sends cue 4, and from 4 to 6 sends
  // 4 and 5.
  std::string one = Sent({4});
  follow.FollowCursor(4, 5);
  EXPECT_EQ(wire.bytes, one);
  EXPECT_EQ(model.SlideNumber[4 % 3], 14);
  wire.bytes.clear();
  std::string two = Sent({4, 5});
  follow.FollowCursor(4, 6);
  EXPECT_EQ(wire.bytes, two);
  // The clock is set one tick before the new row, 500 - 1 and 600 - 1, so that its cue still lies
  // ahead.
  EXPECT_EQ(located, (std::vector<ShowTime>{499, 599}));
}

TEST_F(FollowTest, OtherMovesRebuildTheStateBeforeTheRow) {
  std::string resync = Resync(2);
  follow.FollowCursor(6, 2);
  EXPECT_EQ(wire.bytes, resync);
  // Replayed from a fresh model, so the comparison also fails if anything from the rows after the
  // target remains in the mirror.
  ProjectorModel want;
  std::span<const CueRecord> rec(&table[0], table.CueCount() + 1u);
  ReplayTo(want, rec, table.CueCount(), 2);
  EXPECT_EQ(model, want);
  EXPECT_EQ(located, (std::vector<ShowTime>{199}));
}

TEST_F(FollowTest, EntryRowAndFirstCueAndPlayMode) {
  follow.FollowCursor(7, 8);  // onto the entry row: performed, no clock
  EXPECT_FALSE(wire.bytes.empty());
  EXPECT_TRUE(located.empty());
  follow.FollowCursor(5, 0);  // a cue at time 0: the clock goes to 0, not -1
  EXPECT_EQ(located, (std::vector<ShowTime>{0}));
  wire.bytes.clear();
  located.clear();
  play = true;
  // One step down and one jump back, so that both ways of following are shown to be silent during
  // play.
  follow.FollowCursor(2, 3);
  follow.FollowCursor(3, 1);
  EXPECT_TRUE(wire.bytes.empty());
  EXPECT_TRUE(located.empty());
  // Sync off: the mirror follows, nothing is written.
  play = false;
  link.ProjectorsActive = false;
  // The clock is still located with the projectors inactive: row 2 is at 200, hence 199.
  follow.FollowCursor(1, 2);
  EXPECT_TRUE(wire.bytes.empty());
  EXPECT_EQ(located, (std::vector<ShowTime>{199}));
}

}  // namespace
}  // namespace lumora
