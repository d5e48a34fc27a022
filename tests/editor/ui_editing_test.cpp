// Typing, clicking and dragging in the real grid of the main window: the
// cell editor, single keys, Insert and Delete, marks, popups, slide bars,
// the column hint and the controller following the cursor.
#include <span>

#include "tests/editor/ui_editing_fixture.h"

namespace lumora::test {
namespace {

// The target comes last here, while Cue takes it third, so Typed(CueType::Altn, 100, 3, 0, 5) is
// parameter 3, level 0, target 5.
CueRecord Typed(CueType type, std::int32_t time, std::uint8_t param = 0, std::uint8_t level = 0,
                std::uint16_t target = 0) {
  CueRecord r = Cue(type, time, target);
  r.Param = param;
  r.Level = level;
  return r;
}

TEST_F(EditingUiTest, RatesCountsAndBytesTypedIntoTheParameterColumn) {
  WriteShow(Path("p.LMR"), {Typed(CueType::Diss, 0), Typed(CueType::Tray, 10), Typed(CueType::Zoom, 20),
                            Typed(CueType::Ctrl, 30), Typed(CueType::Volt, 40)});
  StartEditing({Path("p.LMR")});
  // A DISS rate is stored in half seconds, rounded down: 01.7 becomes 1.5 and is stored as 3, 99.9
  // becomes 99.5, stored as 199. The value 200 stands apart and means 0.2, which is what 00.3
  // falls to. TRAY stops at 80 where ZOOM takes 95, and the hex byte of a CTRL cue stops at FE.
  struct Case {
    int row;
    const char* typed;
    int param;
    const char* shown;
  } cases[] = {{0, "00.3", 200, " 0.2"}, {0, "01.7", 3, " 1.5"}, {0, "99.9", 199, "99.5"}, {0, "00.1", 0, " 0.0"},
               {1, "95", 80, " 80"},     {2, "95", 95, " 95"},   {3, "ff", 254, " FE"},    {4, "55", 55, " 5.5"}};
  for (const Case& c : cases) {
    TypeInto(c.row, ParamColumn, c.typed);
    EXPECT_EQ(Table()[c.row].Param, c.param) << c.typed;
    EXPECT_EQ(Shown(c.row, ParamColumn), c.shown) << c.typed;
  }
  // The level of a CTRL cue is read as hex too.
  TypeInto(3, LevelColumn, "1b");
  EXPECT_EQ(Table()[3].Level, 0x1B);
  EXPECT_TRUE(Table().Modified());
}

// Times count 20 steps to the second. One second is 20, below the previous cue's 100, so the cue
// stops at 100; one minute is 1200, above the next cue's 400, so it stops at 400.
TEST_F(EditingUiTest, TimesStayBetweenTheirNeighboursAndCommaIsADot) {
  WriteShow(Path("t.LMR"), {Typed(CueType::Altn, 100), Typed(CueType::Altn, 200), Typed(CueType::Altn, 400)});
  StartEditing({Path("t.LMR")});
  TypeInto(1, TimeColumn, "000100");  // 1 s, before the previous cue
  EXPECT_EQ(Table()[1].Time, 100);
  TypeInto(1, TimeColumn, "010000");  // 1 min, after the next cue
  EXPECT_EQ(Table()[1].Time, 400);
  TypeInto(2, TimeColumn, "1,5");  // ',' jumps to the hundredths like '.'
  // The last cue has no neighbour behind it to stop at. One minute is 1200 and .50 is 10 more;
  // nothing of the old time, 0:20.00, is left in the result.
  EXPECT_EQ(Table()[2].Time, 1200 + 10);
  EXPECT_EQ(Shown(2, TimeColumn), " 1:00.50");
}

TEST_F(EditingUiTest, GapsOnTheLastAndOnAnInnerCue) {
  WriteShow(Path("g.LMR"), {Typed(CueType::Altn, 100), Typed(CueType::Altn, 110), Typed(CueType::Altn, 150)});
  StartEditing({Path("g.LMR")});
  // The last cue has no next cue to move, so a gap typed there appends a blank one: 2 s are 40
  // steps, and 150 + 40 gives 190.
  TypeInto(2, GapColumn, "0200");
  ASSERT_EQ(Table().CueCount(), 4);
  EXPECT_EQ(Table()[3].Time, 190);
  EXPECT_EQ(Table()[3].Type, 0);
  // On an inner cue the gap moves the cues behind it as a block. The gap of cue 0 grows from 10 to
  // 40, so the three cues after it each move by 30, the one just appended included.
  TypeInto(0, GapColumn, "02,00");
  EXPECT_EQ(Table()[1].Time, 140);
  EXPECT_EQ(Table()[2].Time, 180);
  EXPECT_EQ(Table()[3].Time, 220);
  EXPECT_EQ(Shown(0, GapColumn), "02.00");
  EXPECT_EQ(Program().Form().CueanzBar()->text(), QStringLiteral("[0004]"));
}

TEST_F(EditingUiTest, SingleKeysInTheTypeAndTargetColumns) {
  WriteShow(Path("k.LMR"), {Typed(CueType::Altn, 10, 7), Typed(CueType::Diss, 20, 7), Typed(CueType::Tray, 30, 7),
                            Typed(CueType::Ctrl, 40, 1, 0, 2)});
  StartEditing({Path("k.LMR")});
  GoTo(0, TypeColumn);
  Type("d");  // ALTN to DISS keeps the rate and goes to the target column
  EXPECT_EQ(Table()[0].type(), CueType::Diss);
  EXPECT_EQ(Table()[0].Param, 7);
  EXPECT_EQ(Grid()->CurrentCol(), TargetColumn);
  GoTo(1, TypeColumn);
  Type("t");
  EXPECT_EQ(Table()[1].Param, 0);
  // A type letter can move the cursor on to the target column, as checked above for row 0, so the
  // test goes back before it types the next one.
  GoTo(1, TypeColumn);
  Type("n");
  EXPECT_EQ(Table()[1].Param, 1);
  EXPECT_EQ(Shown(1, TypeColumn), "NEXT");
  GoTo(3, TypeColumn);
  Type("x");  // a mark in a CTRL cue's type column
  // The whole flag byte is compared, so this also shows that no other mark was set along with it.
  EXPECT_EQ(Table()[3].Flags, WaitMark);
  EXPECT_EQ(Table()[3].type(), CueType::Ctrl);
  EXPECT_EQ(Shown(3, TargetColumn), "ESI  ");
  EXPECT_EQ(Shown(3, WaitMarkColumn), "X");
  GoTo(2, TargetColumn);
  // The mirror must hold the slide number before the key is typed, since the proposal is worked
  // out from it at that moment. Index 2 is projector C, counted from A as 0, and 41 + 1 gives 42.
  link_.Mirror.SlideNumber[2] = 41;  // where the controller has projector C now
  Type("c");                         // the TRAY proposal: the slide after projector C's
  EXPECT_EQ(Table()[2].Param, 42);
  EXPECT_EQ(Shown(2, ParamColumn), " 42");
  // The same letter again takes the projector out of the target, but the slide number proposed
  // before stays in the cue.
  Type("c");
  EXPECT_EQ(Table()[2].Target, 0);
  EXPECT_EQ(Table()[2].Param, 42);
}

// Without a show the table is empty and row 0 is the entry row. The letter turns it into a cue
// with the defaults of its type, and a fresh entry row appears below, hence two rows for one cue.
TEST_F(EditingUiTest, TypeLetterOnTheEntryRowMakesACue) {
  StartEditing();
  GoTo(0, TypeColumn);
  Type("f");
  ASSERT_EQ(Table().CueCount(), 1);
  EXPECT_EQ(Table()[0].type(), CueType::Fade);
  EXPECT_EQ(Table()[0].Param, 0);
  EXPECT_EQ(Table()[0].Level, 5);
  EXPECT_EQ(Grid()->CurrentRow(), 0);
  EXPECT_EQ(Grid()->CurrentCol(), TargetColumn);
  EXPECT_EQ(Grid()->model()->rowCount(), 2);
  EXPECT_EQ(Program().Form().CueanzBar()->text(), QStringLiteral("[0001]"));
}

// 1999 cues are the most the table takes. Starting from 1998 leaves room for exactly one Insert,
// and the second one must change nothing.
TEST_F(EditingUiTest, InsertAt1999CuesAndDeleteTwice) {
  std::vector<CueRecord> cues;
  for (int i = 0; i < 1998; ++i) cues.push_back(Typed(CueType::Snap, i * 10));
  WriteShow(Path("big.LMR"), cues);
  StartEditing({Path("big.LMR")});
  GoTo(5, CommentColumn);
  Key(Qt::Key_Insert);
  EXPECT_EQ(Table().CueCount(), 1999);
  // The new cue lies halfway between its neighbours at 40 and 50.
  EXPECT_EQ(Table()[5].Time, 45);
  Key(Qt::Key_Insert);
  EXPECT_EQ(Table().CueCount(), 1999);
  // Insert also while the cell editor is open.
  GoTo(6, TypeColumn);
  // The first Delete only empties the cue and the second removes the row, so the pair lowers the
  // count by one and makes room for the Insert below.
  Key(Qt::Key_Delete);
  Key(Qt::Key_Delete);
  EXPECT_EQ(Table().CueCount(), 1998);
  GoTo(3, TimeColumn);
  // The digit opens the cell editor, so the Insert that follows goes to the editor and not to the
  // grid.
  Type("0");
  Key(Qt::Key_Insert);
  EXPECT_EQ(Table().CueCount(), 1999);
}

// A string of blanks comes out empty: the first erase removes everything, then find_last_not_of
// returns npos, and npos + 1 wraps to 0, a valid position to erase from even in an empty string.
std::string Trimmed(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

TEST_F(EditingUiTest, InsertWithTheCellEditorOpenClosesItOnItsOwnCueFirst) {
  struct Case {
    int col;
    const char* typed;
    const char* onOwnCue;  // the edited cue's cell after the Insert
  };
  // 7 s are 140 steps, between the neighbours at 0 and 200, so the typed time is kept as it is and
  // not moved to a limit.
  const Case cases[] = {
      {CommentColumn, "zz", "zz"},
      {TimeColumn, "000700", "0:07.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.col);
    WriteShow(Path("i.LMR"), {Typed(CueType::Snap, 0), Typed(CueType::Altn, 100, 3, 0, 5), Typed(CueType::Diss, 200)});
    StartEditing({Path("i.LMR")});
    GoTo(1, c.col);
    Type(c.typed);
    // KeyTarget falls back to the grid when no editor is visible, so a result other than the grid
    // proves that one is open.
    ASSERT_NE(KeyTarget(), Grid()) << "the cell editor is open";
    Key(Qt::Key_Insert);
    ASSERT_EQ(Table().CueCount(), 4);
    // No editor is left over the new row; the new cue is blank and the
    // edited one, now a row further down, has the typed value.
    EXPECT_EQ(KeyTarget(), Grid());
    EXPECT_EQ(Table()[1].Type, 0);
    EXPECT_EQ(Trimmed(Cell(1, CommentColumn)), "");
    EXPECT_EQ(Table()[2].type(), CueType::Altn);
    EXPECT_EQ(Trimmed(Cell(2, c.col)), c.onOwnCue);
    // Moving on does not write the typed text anywhere else.
    GoTo(3, CommentColumn);
    EXPECT_EQ(Trimmed(Cell(1, CommentColumn)), "");
    EXPECT_EQ(Table()[1].Type, 0);
    Table().SetModified(false);
    // StartEditing builds the next program before it assigns it to program_. Without the reset,
    // two programs would exist for a while on the same state, settings and link.
    program_.reset();
  }
}

// Delete works in two stages: on a filled cue it clears type and target but keeps time and
// comment, and on the emptied cue it takes the row out.
TEST_F(EditingUiTest, FirstDeleteEmptiesSecondRemoves) {
  CueRecord a = Typed(CueType::Altn, 100, 3, 0, 5);
  a.Comment[0] = 'Z';
  WriteShow(Path("d.LMR"), {Typed(CueType::Snap, 0), a, Typed(CueType::Diss, 200)});
  StartEditing({Path("d.LMR")});
  GoTo(1, TypeColumn);
  Key(Qt::Key_Delete);
  EXPECT_EQ(Shown(1, TypeColumn), "    ");
  EXPECT_EQ(Shown(1, TargetColumn), "");
  EXPECT_EQ(Table()[1].Time, 100);
  EXPECT_EQ(Table()[1].Comment[0], 'Z');
  Key(Qt::Key_Delete);
  EXPECT_EQ(Table().CueCount(), 2);
  EXPECT_EQ(Shown(1, TypeColumn), "DISS");
  // Line numbers count from 0 and follow the row, so the DISS cue that was 0002 is now 0001.
  EXPECT_EQ(Shown(1, LineNumberColumn), "0001");
  // The deletes above have already marked the show as changed; the flag is cleared so that the
  // check below sees only the last key.
  Table().SetModified(false);
  GoTo(0, CommentColumn);
  Key(Qt::Key_Delete);  // opens no editor, changes nothing, still a change
  EXPECT_TRUE(Table().Modified());
  EXPECT_EQ(Table().CueCount(), 2);
}

TEST_F(EditingUiTest, DraggingDownTheBlockColumn) {
  std::vector<CueRecord> cues;
  for (int i = 0; i < 13; ++i) cues.push_back(Typed(CueType::Snap, i * 10));
  WriteShow(Path("m.LMR"), cues);
  StartEditing({Path("m.LMR")});
  Drag(BlockMarkColumn, 5, 13);  // row 13 is the entry row
  for (int r = 0; r < 13; ++r) EXPECT_EQ(Shown(r, BlockMarkColumn), r >= 5 ? "*" : "") << r;
  EXPECT_EQ(Table().CueCount(), 13);
  // The drag ended on the entry row, which must get no mark and must not turn into a cue; the
  // record behind the last cue is still blank.
  EXPECT_TRUE(IsBlankRecord(Table()[13]));
  Click(2, WaitMarkColumn);
  Click(3, RelativeMarkColumn);
  // Rows 2 and 3 lie outside the drag, so their flags hold nothing but the mark just clicked.
  EXPECT_EQ(Table()[2].Flags, WaitMark);
  EXPECT_EQ(Table()[3].Flags, RelativeMark);
}

TEST_F(EditingUiTest, EachPopupOnce) {
  WriteShow(Path("u.LMR"), {Typed(CueType::Snap, 0), Typed(CueType::Diss, 10), Typed(CueType::Puls, 20),
                            Typed(CueType::Fade, 30), Typed(CueType::Ctrl, 40), Typed(CueType::Tray, 50)});
  StartEditing({Path("u.LMR")});
  PickFromPopup(0, TypeColumn, "PopupCuetyp", "ZOOM1");
  EXPECT_EQ(Table()[0].type(), CueType::Zoom);
  EXPECT_EQ(Grid()->CurrentCol(), TargetColumn);
  PickFromPopup(1, ParamColumn, "PopupRate", "Rate1");  // "0.2"
  EXPECT_EQ(Table()[1].Param, 200);
  EXPECT_EQ(Shown(1, ParamColumn), " 0.2");
  PickFromPopup(2, LevelColumn, "PopupPulse", "Pulse0");  // "0.05"
  EXPECT_EQ(Shown(2, LevelColumn), " .05");
  PickFromPopup(3, LevelColumn, "PopupLevel", "Level10");  // "STP"
  EXPECT_EQ(Shown(3, LevelColumn), "STP");
  PickFromPopup(4, TargetColumn, "PopupCtrl", "RC51");
  EXPECT_EQ(Shown(4, TargetColumn), "RC5  ");
  GoTo(5, TargetColumn);
  link_.Mirror.SlideNumber[3] = 9;
  PickFromPopup(5, TargetColumn, "PopupMask", "MaskD");
  EXPECT_EQ(Shown(5, TargetColumn), "D");
  // Projector D is index 3 in the mirror; it shows slide 9, so the TRAY cue is offered slide 10.
  EXPECT_EQ(Table()[5].Param, 10);
  // The popup opens at the cell's lower right corner.
  Click(1, ParamColumn, Qt::RightButton);
  QRect cell = Grid()->visualRect(Grid()->model()->index(1, ParamColumn));
  // QRect::right() is the last pixel inside the cell, so + 1 gives its edge. A menu is a window of
  // its own, so its position is in screen coordinates and the cell's has to be mapped.
  EXPECT_EQ(Popup("PopupRate")->pos(), Grid()->viewport()->mapToGlobal(QPoint(cell.right() + 1, cell.top() + 19)));
  Popup("PopupRate")->close();
}

TEST_F(EditingUiTest, TimeAndGapBars) {
  WriteShow(Path("s.LMR"), {Typed(CueType::Snap, 400), Typed(CueType::Snap, 1000), Typed(CueType::Snap, 1500),
                            Typed(CueType::Snap, 1510), Typed(CueType::Snap, 1600), Typed(CueType::Snap, 1700)});
  StartEditing({Path("s.LMR")});
  auto* timeBar = Program().Form().findChild<QScrollBar*>(QStringLiteral("ScrollBar1"));
  auto* gapBar = Program().Form().findChild<QScrollBar*>(QStringLiteral("ScrollBar2"));
  ASSERT_TRUE(timeBar && gapBar);
  EXPECT_FALSE(timeBar->isVisible());
  Click(1, TimeColumn, Qt::RightButton);
  ASSERT_TRUE(timeBar->isVisible());
  // The bar works in offsets from the cue's present time: 400 - 1000 is -600, 1500 - 1000 is 500,
  // and it starts at 0.
  EXPECT_EQ(timeBar->minimum(), -600);
  EXPECT_EQ(timeBar->maximum(), 500);
  EXPECT_EQ(timeBar->value(), 0);
  EXPECT_EQ(timeBar->width(), 16);
  EXPECT_EQ((timeBar->height() + 1) % 20, 0);
  QTest::keyClick(timeBar, Qt::Key_PageDown);  // one second later
  EXPECT_EQ(Table()[1].Time, 1020);
  // The clock follows the moved cue. Its counter runs at five counts to a time step, or 100 to the
  // second.
  EXPECT_EQ(clock_.counter, 1020 * 5);
  // The gap before the moved cue is now 1020 - 400 = 620 steps, which is 31 s.
  EXPECT_EQ(Shown(0, GapColumn), "31.00");
  Click(3, GapColumn, Qt::RightButton);
  EXPECT_FALSE(timeBar->isVisible()) << "hidden when it loses the focus";
  ASSERT_TRUE(gapBar->isVisible());
  EXPECT_EQ(gapBar->minimum(), 0);
  EXPECT_EQ(gapBar->maximum(), 1200);
  // The gap bar holds the gap itself and not an offset: 1600 - 1510 is 90.
  EXPECT_EQ(gapBar->value(), 90);
  QTest::keyClick(gapBar, Qt::Key_PageDown);
  // One large step adds 20 to the gap of cue 3, so cues 4 and 5 both move by 20 while cue 3 stays.
  EXPECT_EQ(Table()[4].Time, 1620);
  EXPECT_EQ(Table()[5].Time, 1720);
  EXPECT_EQ(Table()[3].Time, 1510);
  Program().Form().resize(Program().Form().width() + 40, Program().Form().height());
  QApplication::processEvents();
  EXPECT_FALSE(gapBar->isVisible()) << "hidden on a resize";
}

TEST_F(EditingUiTest, GermanHintForThePulseLevel) {
  // The language is set before the program starts, so the window comes up in German.
  qputenv("LC_ALL", "de_DE.UTF-8");
  WriteShow(Path("h.LMR"), {Typed(CueType::Puls, 0)});
  StartEditing({Path("h.LMR")});
  GoTo(0, LevelColumn);
  EXPECT_EQ(Program().Form().MessageBar()->text(), QStringLiteral(" Dauer der   Hell -Phase"));
  GoTo(0, GapColumn);
  EXPECT_EQ(Program().Form().MessageBar()->text(), QString::fromUtf8(" Relativzeit zum nächsten Cue"));
}

// The cursor's steps through the show as the controller link sees them.
class FollowUiTest : public EditingUiTest {
 protected:
  // Each cue has its own slide number and the targets go round projectors A to D, so that a cue
  // left out, sent twice or sent out of order shows in the bytes. The show is also kept in show_,
  // from which Expected works.
  void SetUp() override {
    EditingUiTest::SetUp();
    std::vector<CueRecord> cues;
    for (int i = 0; i < 8; ++i)
      cues.push_back(Typed(CueType::Tray, i * 100, static_cast<std::uint8_t>(20 + i), 0,
                           static_cast<std::uint16_t>(1u << (i % 4))));
    show_ = cues;
    WriteShow(Path("f.LMR"), cues);
    link_.ProjectorsActive = true;
  }
  // The bytes of these cues, or of a resync to a row, from the link's state now.
  std::string Expected(std::initializer_list<int> cues, int resyncTo = -1) {
    // The bytes are made by a copy of the link that writes to a transport of its own, so wire_
    // stays untouched. They depend on the link's present state, so call this before the move under
    // test, not after it.
    MemoryTransport m;
    ControllerLink l = link_;
    l.Transport = &m;
    std::vector<CueRecord> rec = show_;
    // The blank record plays the part of the entry row; the count passed on is still 8.
    rec.push_back(BlankCue());
    std::span<const CueRecord> s(rec);
    if (resyncTo >= 0) ResyncController(l, s, 8, static_cast<std::uint16_t>(resyncTo));
    for (int c : cues) SendCue(l, s, 8, static_cast<std::uint16_t>(c));
    return m.bytes;
  }
  std::vector<CueRecord> show_;
};

// A step down performs the cues being left, from the old row up to the one before the new row. A
// step up resyncs the controller to the new row instead.
TEST_F(FollowUiTest, CursorMovesReachTheController) {
  StartEditing({Path("f.LMR")});
  GoTo(4, CommentColumn);
  wire_.bytes.clear();
  std::string want = Expected({4});
  Key(Qt::Key_Down);  // 4 -> 5
  EXPECT_EQ(wire_.bytes, want);
  // Cue 5 is at 500 and the clock is set one step before it, to 499, so that the cue is still to
  // come.
  EXPECT_EQ(clock_.counter, 499 * 5);
  GoTo(4, CommentColumn);
  wire_.bytes.clear();
  want = Expected({4, 5});
  Click(6, CommentColumn);  // 4 -> 6
  EXPECT_EQ(wire_.bytes, want);
  wire_.bytes.clear();
  want = Expected({}, 2);
  Click(2, CommentColumn);  // 6 -> 2
  EXPECT_EQ(wire_.bytes, want);
  EXPECT_EQ(clock_.counter, 199 * 5);
  GoTo(7, CommentColumn);
  wire_.bytes.clear();
  // -1 serves as a marker here: if it is still there after the key, the clock was not set.
  clock_.counter = -1;
  want = Expected({7});
  Key(Qt::Key_Down);  // onto the entry row: performed, the clock stays
  EXPECT_EQ(wire_.bytes, want);
  EXPECT_EQ(clock_.counter, -1);
  Click(0, CommentColumn);  // the first cue, at time 0
  // At time 0 there is no step before the cue, so the clock stops at 0 and does not go to -1.
  EXPECT_EQ(clock_.counter, 0);
  // In Play mode nothing follows.
  state_.PlayMode = true;
  wire_.bytes.clear();
  Click(3, CommentColumn);
  EXPECT_TRUE(wire_.bytes.empty());
  EXPECT_EQ(clock_.counter, 0);
}

TEST_F(FollowUiTest, ClockSourceDecidesWhetherTheClockMoves) {
  StartEditing({Path("f.LMR")});
  clock_.source = 0;  // TC ext: the tape decides
  GoTo(3, CommentColumn);
  // The clock still has its starting value, so the cursor's move has not set it.
  EXPECT_EQ(clock_.counter, -1);
  clock_.source = 2;  // WAVE
  GoTo(5, CommentColumn);
  EXPECT_EQ(clock_.counter, 499 * 5);
}

}  // namespace
}  // namespace lumora::test
