// The show clock: jump detection, the clock correction's window, the reset,
// the source choice and taking the clock into a cue.
#include <gtest/gtest.h>

#include "tests/playback/playback_fixture.h"

namespace lumora::test {
namespace {

// A move of exactly ten steps passes unflagged and eleven is a jump, in both directions: 90 to 100
// is 10 and stays silent, 89 to 100 is 11 and is flagged. The pair -20 to -9 shows that the
// distance counts below zero too.
TEST(ShowClock, SetClockFlagsOnlyMovesOfMoreThanTenSteps) {
  struct Case {
    ShowTime from, to;
    bool jump;
  } cases[] = {{90, 100, false}, {89, 100, true}, {110, 100, false}, {111, 100, true},
               {0, 0, false},    {-20, -9, true}, {1728000, 0, true}};
  for (const Case& c : cases) {
    ManualCounter counter;
    ShowClockState clock(counter);
    // The start goes straight into the counter, five counts to a step, so that only the SetClock
    // below can raise the flag.
    counter.value = c.from * 5;
    clock.SetClock(c.to);
    EXPECT_EQ(clock.TakeJumpFlag(), c.jump) << c.from << " -> " << c.to;
    EXPECT_EQ(counter.value, c.to * 5);
    EXPECT_FALSE(clock.TakeJumpFlag()) << "taking the flag clears it";
  }
}

// A received time of 1000 steps is 5000 counts. The window reaches 300 counts, or 60 steps, ahead:
// 5300 is kept, while 5301 and 4999 both become 5000.
TEST(ShowClock, ResyncKeepsTheClockUpToThreeSecondsAheadAndNeverBehind) {
  struct Case {
    std::int32_t counter, after;
  } cases[] = {{5000, 5000}, {5150, 5150}, {5300, 5300}, {4999, 5000}, {5301, 5000}, {0, 5000}};
  for (const Case& c : cases) {
    ManualCounter counter;
    ShowClockState clock(counter);
    ControllerReplies replies;
    replies.ReceivedTime = 1000;
    counter.value = c.counter;
    ResyncClock(replies, clock);
    EXPECT_EQ(counter.value, c.after) << c.counter;
  }
}

// The division drops the fraction, so -9 counts give step -1 rather than -2, and -3 counts give 0.
TEST(ShowClock, ShowTimeTruncatesTowardZero) {
  ManualCounter counter;
  ShowClockState clock(counter);
  for (auto [k, t] : {std::pair{-3, 0}, {-5, -1}, {-9, -1}, {4, 0}, {5, 1}, {9, 1}}) {
    counter.value = k;
    EXPECT_EQ(clock.Now(), t) << k;
  }
}

// Ten steps of 50 ms are exactly half a second and still no jump. The received time is cleared
// along with the counter.
TEST(ShowClock, ResetReportsAJumpOnlyFromMoreThanHalfASecond) {
  for (auto [steps, jump] : {std::pair{8, false}, {10, false}, {20, true}}) {
    PlaybackFixture f;
    f.counter.value = steps * 5;
    f.replies.ReceivedTime = 77;
    f.engine.BtnResetClkClick();
    EXPECT_EQ(f.counter.value, 0);
    EXPECT_EQ(f.replies.ReceivedTime, 0);
    EXPECT_EQ(f.engine.Clock().JumpFlag(), jump) << steps;
  }
}

TEST(ShowClock, SourceChoiceStartsAndStopsTheClockOnlyInPlay) {
  struct Case {
    bool play;
    std::uint8_t source;
    bool on;
    const char* shown;
  } cases[] = {{true, ClockSourceTcInt, true, "TC int"},
               {true, ClockSourceCadenz, true, "cadenz AV"},
               {true, ClockSourceWave, false, "WAVE"},
               {true, ClockSourceTcExt, false, "TC ext"},
               {false, ClockSourceTcInt, false, "TC int"}};
  for (const Case& c : cases) {
    PlaybackFixture f(ClockSourceTcExt);
    struct SourceView : PlaybackView {
      std::string name;
      void ShowClockSource(const char* n) override { name = n; }
    } view;
    f.engine.SetView(&view);
    if (c.play) f.engine.BtnPlayClick(Sender::Button);
    // The counter starts in the opposite state, so a case passes only if SelectClockSource itself
    // switches it. Out of Play even TC int has to leave it off.
    f.counter.on = !c.on;
    f.engine.SelectClockSource(c.source);
    EXPECT_EQ(f.counter.on, c.on) << c.shown;
    EXPECT_EQ(view.name, c.shown);
    EXPECT_EQ(f.engine.ClockSource(), c.source);
  }
}

// Both limits are inclusive. Row 1 lies between cues at 50 and 300, so 50 and 300 are taken while
// 49 and 301 are refused; the last cue has no successor and is bounded by MaxShowTime.
TEST(ShowClock, TakeClockIntoCueStaysBetweenTheNeighbours) {
  struct Case {
    std::uint16_t row;
    ShowTime clock;
    bool taken;
  } cases[] = {
      {0, -1, false},  {0, 0, true},   {0, 200, true},         {0, 201, false},  // row 0: 0 .. next cue
      {1, 49, false},  {1, 50, true},  {1, 300, true},         {1, 301, false},
      {3, 299, false}, {3, 300, true}, {3, MaxShowTime, true}, {3, MaxShowTime + 1, false},
      {4, 500, false},  // the entry row is no cue
  };
  for (const Case& c : cases) {
    PlaybackFixture f;
    f.Show({{50, 0}, {200, 0}, {300, 0}, {400, 0}});
    // Cleared after the show is filled in, so that Modified can only come from the take.
    f.table.SetModified(false);
    f.counter.value = c.clock * 5;
    std::vector<ShowTime> before;
    for (int i = 0; i <= 4; ++i) before.push_back(f.table[i].Time);
    EXPECT_EQ(f.engine.TakeClockIntoCue(c.row), c.taken) << c.row << " at " << c.clock;
    EXPECT_EQ(f.table.Modified(), c.taken);
    for (int i = 0; i <= 4; ++i) {
      EXPECT_EQ(f.table[i].Time, c.taken && i == c.row ? c.clock : before[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(f.table.CueCount(), 4);
  }
}

}  // namespace
}  // namespace lumora::test
