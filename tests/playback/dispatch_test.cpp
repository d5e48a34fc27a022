// Dispatch in Play mode, driven one display tick at a time: the look-ahead,
// the filler that makes a command arrive at its cue's moment, wait marks,
// jumps, autoplay, and the Enter key.
#include <gtest/gtest.h>

#include "tests/playback/playback_fixture.h"

namespace lumora::test {
namespace {

// Bytes on a 9600-baud line per 10 ms tick, times ten.
constexpr int BytesPer100ms = 96;

// Where the CR of `command` lands in the queue, counted in bytes from the
// start of the queue (1-based: the byte count after which it has arrived).
std::size_t CrArrival(const std::string& queue, const std::string& command, std::size_t from = 0) {
  std::size_t at = queue.find(command, from);
  if (at == std::string::npos) return 0;
  return queue.find('\r', at) + 1;
}

TEST(Dispatch, ACueIsQueuedSoThatItsCrArrivesAtItsMoment) {
  // 2.9 s ahead: queued now, behind filler that stands for the time left.
  // 3.1 s ahead: not yet.
  PlaybackFixture f;
  f.Show({{58, 0}, {62, 0}});  // 2.9 s and 3.1 s
  f.SyncAndPlay();
  f.engine.DispTimerTimer();  // tick at clock 0
  EXPECT_EQ(f.engine.SendIndex(), 1);
  const std::size_t arrival = CrArrival(f.line.queued, AltnCommand(0));
  ASSERT_GT(arrival, 0u);
  // 290 ticks at 9.6 bytes: the CR is byte 2784, not one byte early.
  EXPECT_EQ(arrival, static_cast<std::size_t>(290 * BytesPer100ms / 10));
  EXPECT_EQ(f.line.queued.find(AltnCommand(1)), std::string::npos);
  f.Tick(20);  // 3.1 s is now 2.9 s ahead
  EXPECT_EQ(f.engine.SendIndex(), 2);
  EXPECT_NE(f.line.queued.find(AltnCommand(1)), std::string::npos);
}

TEST(Dispatch, TwoCuesAtOneTimeLeaveBackToBack) {
  PlaybackFixture f;
  f.Show({{20, 0}, {20, 0}});
  f.SyncAndPlay();
  f.engine.DispTimerTimer();
  const std::string& q = f.line.queued;
  const std::size_t first = CrArrival(q, AltnCommand(0));
  EXPECT_EQ(first, static_cast<std::size_t>(100 * BytesPer100ms / 10));
  // The first command's frame, then one filler byte, then the second.
  const std::size_t frame_end = q.find(AltnCommand(0)) + CommandFrameSize;
  EXPECT_EQ(q.find(AltnCommand(1)), frame_end + 1);
  EXPECT_EQ(q[frame_end], '\0');
}

TEST(Dispatch, ALateCueLeavesAtOnceBehindOneFillerByte) {
  PlaybackFixture f;
  f.Show({{10, 0}, {20, 0}});
  f.counter.value = 15 * 5;  // Play starts between the two cues
  f.SyncAndPlay();
  EXPECT_EQ(f.engine.SendIndex(), 1);
  f.counter.value = 40 * 5;  // and the tick comes after the second one
  f.engine.DispTimerTimer();
  EXPECT_EQ(f.line.queued.find(AltnCommand(1)), 1u);
  EXPECT_EQ(f.engine.DisplayIndex(), 2);
}

TEST(Dispatch, AFullQueuePostponesCuesWithoutDroppingThem) {
  PlaybackFixture f;
  f.Show({{10, 0}, {11, 0}});
  f.SyncAndPlay();
  f.line.queued.assign(3000, '\0');
  f.engine.DispTimerTimer();
  EXPECT_EQ(f.engine.SendIndex(), 0);
  f.line.queued.clear();
  f.engine.DispTimerTimer();
  EXPECT_EQ(f.engine.SendIndex(), 2);
  EXPECT_EQ(f.line.TakeCommands(), AltnCommand(0) + AltnCommand(1));
}

TEST(Dispatch, WaitMarkHoldsTheOwnClockExactlyOnTheCueAndEnterGoesOn) {
  for (std::uint8_t source : {ClockSourceTcInt, ClockSourceCadenz}) {
    PlaybackFixture f(source);
    f.Show({{10, 0}, {30, WaitMark}, {35, 0}});
    f.SyncAndPlay();
    ASSERT_TRUE(f.counter.on);
    f.Tick(20);  // 0.2 s: cue 0 queued and passed
    f.Tick(20);  // 0.4 s
    EXPECT_EQ(f.engine.SendIndex(), 1) << "the send loop stops at the wait mark";
    EXPECT_EQ(f.line.TakeCommands(), AltnCommand(0));
    f.Tick(30);  // 0.7 s: cue 0 passed
    EXPECT_EQ(f.engine.DisplayIndex(), 1);
    f.Tick(100);  // 1.7 s: the tick notices the wait mark 0.2 s after it
    EXPECT_FALSE(f.counter.on);
    EXPECT_EQ(f.counter.value, 30 * 5) << "the clock stands on the cue's time";
    EXPECT_TRUE(f.engine.HeldAtWaitMark());
    EXPECT_EQ(f.engine.DisplayIndex(), 1);
    f.Tick(20);  // held: nothing moves
    EXPECT_EQ(f.counter.value, 30 * 5);
    EXPECT_EQ(f.line.TakeCommands(), "");

    f.engine.EnterInPlay();
    EXPECT_TRUE(f.counter.on);
    EXPECT_EQ(f.counter.value, 30 * 5) << "the clock goes on from the cue's time";
    EXPECT_EQ(f.engine.SendIndex(), 2);
    EXPECT_EQ(f.engine.DisplayIndex(), 2);
    EXPECT_EQ(f.line.TakeCommands(), AltnCommand(1));
    EXPECT_EQ(f.model.LampMask & 0x0002, 0x0002) << "the held cue is shown";
    f.Tick(20);
    EXPECT_EQ(f.line.TakeCommands(), AltnCommand(2));
  }
}

TEST(Dispatch, WaitMarkDoesNothingWithExternalTimeOrWave) {
  for (std::uint8_t source : {ClockSourceTcExt, ClockSourceWave}) {
    PlaybackFixture f(source);
    f.Show({{10, WaitMark}, {20, 0}});
    f.SyncAndPlay();
    f.counter.value = 25 * 5;  // the clock is moved from outside
    f.engine.DispTimerTimer();
    EXPECT_EQ(f.engine.SendIndex(), 2);
    EXPECT_EQ(f.engine.DisplayIndex(), 2);
    EXPECT_EQ(f.counter.value, 25 * 5);
    f.engine.ContinueAtWaitMark();  // nothing to go on from
    EXPECT_EQ(f.engine.DisplayIndex(), 2);
  }
}

TEST(Dispatch, AJumpFlushesAndSendsOneCombinedStateWithTheCueAtTheNewClock) {
  PlaybackFixture f;
  f.Show({{10, 0}, {500, 0}, {600, 0}, {650, 0}});
  f.SyncAndPlay();
  f.Tick(20);
  f.line.Drain();
  f.line.queued = "still waiting";
  const int flushes = f.line.flushes;
  f.engine.Clock().SetClock(600);  // a jump of 30 s; cue 2 is exactly at the new clock
  f.engine.DispTimerTimer();
  EXPECT_EQ(f.line.flushes, flushes + 1);
  EXPECT_EQ(f.line.queued.find("still waiting"), std::string::npos);
  EXPECT_EQ(f.engine.DisplayIndex(), 3);
  // The combined state: cues 0, 1 and 2 passed, so A, B and C are lit, and
  // no cue of them was sent by itself.
  EXPECT_EQ(f.model.LampMask, 0x0007);
  EXPECT_EQ(f.link.Mirror.LampMask & 0x0007, 0x0007);
  const std::string sent = f.line.TakeCommands();
  EXPECT_EQ(sent.find(AltnCommand(1)), std::string::npos);
  EXPECT_EQ(sent.find(AltnCommand(2)), std::string::npos);
  EXPECT_NE(sent.find(AltnCommand(3)), std::string::npos) << "the next cue is within 3 s";
}

TEST(Dispatch, TheLinesSlotGridLiesOnTheCueMomentsBeforeTheirBytesGoOut) {
  // The ticks' due times are known: the grid is the moment of show time 0,
  // from which every cue's moment is whole 50 ms steps away. A jump sets
  // the counter, not the ticks, so the grid moves with it, and is laid
  // before the resync's bytes begin the next run.
  const std::int64_t due_us = 5'000'123;
  PlaybackFixture f;
  f.counter.dueUs = due_us;
  f.Show({{10, 0}, {500, 0}, {600, 0}, {650, 0}});
  f.SyncAndPlay();
  f.Tick(20);
  ASSERT_FALSE(f.line.grids.empty()) << "no grid laid while cues went out";
  for (const auto& g : f.line.grids) EXPECT_EQ(g.gridNs, std::optional<std::int64_t>(due_us * 1000));
  // What Play queued before the clock ran moves onto the first grid, once.
  EXPECT_EQ(f.line.moves, 1);
  EXPECT_EQ(f.line.gridsAtFirstMove, 1u);
  f.line.Drain();
  f.line.grids.clear();
  f.engine.Clock().SetClock(600);
  f.engine.DispTimerTimer();
  ASSERT_FALSE(f.line.grids.empty());
  const std::int64_t now_due = *f.counter.dueUs;
  EXPECT_EQ(f.line.grids.front().gridNs, std::optional<std::int64_t>((now_due - 3000 * 10000) * 1000));
  EXPECT_EQ(f.line.grids.front().queuedThen, 0u) << "laid after the resync's bytes";
  EXPECT_EQ(f.line.moves, 1) << "the flush left nothing to move";
  // Where the ticks' times are not known, no grid.
  PlaybackFixture g;
  g.Show({{10, 0}, {500, 0}});
  g.SyncAndPlay();
  g.Tick(20);
  for (const auto& laid : g.line.grids) EXPECT_EQ(laid.gridNs, std::nullopt);
  EXPECT_EQ(g.line.moves, 0);
  // Edit takes the grid away: commands by hand leave at once.
  f.engine.BtnEditClick(Sender::Program);
  ASSERT_FALSE(f.line.grids.empty());
  EXPECT_EQ(f.line.grids.back().gridNs, std::nullopt);
}

TEST(Dispatch, AJumpRestartsAClockHeldAtAWaitMark) {
  PlaybackFixture f;
  f.Show({{10, WaitMark}, {400, 0}});
  f.SyncAndPlay();
  f.Tick(60);
  ASSERT_TRUE(f.engine.HeldAtWaitMark());
  f.engine.Clock().SetClock(300);
  f.engine.DispTimerTimer();
  EXPECT_TRUE(f.counter.on);
  EXPECT_EQ(f.engine.DisplayIndex(), 1);
}

TEST(Dispatch, TheJumpMessageStaysTenTicksThenTheColumnHintReturns) {
  PlaybackFixture f;
  f.peers.hint = "hint";
  f.engine.DispTimerTimer();
  EXPECT_EQ(f.view.message, "hint");
  f.engine.Clock().SetClock(100);
  for (int tick = 0; tick < JumpMessageTicks; ++tick) {
    f.view.message = "written by someone else";
    f.engine.DispTimerTimer();
    if (tick == 0) {
      EXPECT_EQ(f.view.message, "Time-Code jump detected !");
    } else {
      EXPECT_EQ(f.view.message, "written by someone else") << tick;
    }
  }
  f.engine.DispTimerTimer();
  EXPECT_EQ(f.view.message, "hint");
}

TEST(Dispatch, AutoplayFollowsMovingTimeCode) {
  PlaybackFixture f(ClockSourceTcExt);
  f.settings.Autoplay = true;
  f.Show({{100, 0}});
  f.engine.DispTimerTimer();
  f.engine.DispTimerTimer();
  EXPECT_EQ(f.engine.Mode(), PlayMode::Edit) << "a standing clock starts nothing";
  f.counter.value += 20;  // time code arrives
  f.engine.DispTimerTimer();
  EXPECT_EQ(f.engine.Mode(), PlayMode::Play);
  EXPECT_FALSE(f.counter.on) << "with TC ext the program's clock does not run";
  f.counter.value += 20;
  f.engine.DispTimerTimer();
  f.engine.DispTimerTimer();  // stands: samples c, c'
  EXPECT_EQ(f.engine.Mode(), PlayMode::Play);
  f.engine.DispTimerTimer();  // three equal samples
  EXPECT_EQ(f.engine.Mode(), PlayMode::Edit);
}

TEST(Dispatch, AutoplayNeedsTheSettingAndTcExt) {
  for (auto [autoplay, source] : {std::pair{false, ClockSourceTcExt}, {true, ClockSourceTcInt}}) {
    PlaybackFixture f(source);
    f.settings.Autoplay = autoplay;
    f.counter.value = 100;
    f.engine.DispTimerTimer();
    EXPECT_EQ(f.engine.Mode(), PlayMode::Edit);
  }
}

TEST(Modes, PlayAndEditDoNothingWhileTheButtonsAreDisabled) {
  PlaybackFixture f;
  f.engine.SetModeButtonsEnabled(false);
  f.engine.BtnPlayClick(Sender::Button);
  EXPECT_EQ(f.engine.Mode(), PlayMode::Edit);
  f.engine.BtnSyncClick();
  EXPECT_FALSE(f.engine.ProjectorsActive());
  EXPECT_TRUE(f.line.queued.empty());
}

TEST(Modes, PlayLocksTheGridAtTheSendPositionAndEditUndoesIt) {
  PlaybackFixture f;
  f.Show({{10, 0}, {50, 0}, {90, 0}});
  f.counter.value = 50 * 5;
  f.engine.BtnPlayClick(Sender::Button);
  EXPECT_FALSE(f.view.controlsEnabled);
  EXPECT_TRUE(f.view.playing);
  EXPECT_EQ(f.view.gridRow, 1) << "a cue exactly at the clock is still to come";
  EXPECT_TRUE(f.counter.on);
  f.line.queued = "queued ahead";
  f.engine.BtnEditClick(Sender::Button);
  EXPECT_TRUE(f.view.controlsEnabled);
  EXPECT_FALSE(f.view.playing);
  EXPECT_FALSE(f.counter.on);
  EXPECT_TRUE(f.line.queued.empty());
}

TEST(Modes, OnlyTheButtonsThemselvesAreEchoedToCadenz) {
  PlaybackFixture f;
  f.peers.cadenzUp = true;
  f.engine.BtnPlayClick(Sender::Program);
  f.engine.BtnEditClick(Sender::Program);
  f.engine.BtnPlayClick(Sender::Button);
  f.engine.BtnEditClick(Sender::Button);
  EXPECT_EQ(f.peers.pokes, (std::vector<std::string>{"Play", "Stop"}));
}

TEST(Modes, WaveSourceStartsAndStopsTheWave) {
  PlaybackFixture f(ClockSourceWave);
  f.Show({{10, 0}, {50, 0}});
  f.counter.value = 30 * 5;
  f.peers.wavePosition = 2000;
  f.engine.BtnPlayClick(Sender::Button);
  EXPECT_EQ(f.peers.startedFrom, 1);
  EXPECT_FALSE(f.counter.on);
  f.engine.DispTimerTimer();
  EXPECT_EQ(f.counter.value, 2000 / 10 + 2);
  f.peers.wavePosition.reset();
  f.counter.value = 7;
  f.engine.DispTimerTimer();
  EXPECT_EQ(f.counter.value, 7) << "no wave playing, the clock stays";
  f.engine.BtnEditClick(Sender::Button);
  EXPECT_EQ(f.peers.stops, 1);
}

TEST(Modes, TheWaveStopsWhenTheSourceLeavesWaveInPlayAndAtEditWhateverTheSource) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> switchesInPlay;
    bool stoppedBeforeEdit;
  };
  for (const Case& c :
       {Case{"F9", {ClockSourceTcInt}, true}, Case{"F8", {ClockSourceTcExt}, true},
        Case{"F9, then WAVE again", {ClockSourceTcInt, ClockSourceWave}, true}, Case{"WAVE throughout", {}, false}}) {
    SCOPED_TRACE(c.what);
    PlaybackFixture f(ClockSourceWave);
    f.Show({{10, 0}, {500, 0}});
    f.peers.playsWave = true;
    f.engine.BtnPlayClick(Sender::Button);
    ASSERT_TRUE(f.peers.wavePosition.has_value());
    for (std::uint8_t s : c.switchesInPlay) f.engine.SelectClockSource(s);
    EXPECT_EQ(f.peers.wavePosition.has_value(), !c.stoppedBeforeEdit);
    if (!c.switchesInPlay.empty() && c.switchesInPlay.back() == ClockSourceTcInt) {
      f.counter.value = 100;
      f.Tick();
      EXPECT_EQ(f.counter.value, 120) << "the clock runs from the new source, not from the wave";
    }
    f.engine.BtnEditClick(Sender::Button);
    EXPECT_FALSE(f.peers.wavePosition.has_value());
    // Back in Edit with WAVE chosen: Reset Clock holds, no wave moves it.
    f.engine.SelectClockSource(ClockSourceWave);
    f.engine.BtnResetClkClick();
    f.engine.DispTimerTimer();
    EXPECT_EQ(f.counter.value, 0);
  }
}

TEST(Modes, AnOutdatedControllerInPlayIsToldInTheMessageBarAndInABoxOnlyOnceEditHasReturned) {
  PlaybackFixture f;
  f.Show({{10, 0}, {30, 0}, {50, 0}});
  std::vector<std::function<void()>> later;
  f.peers.later = &later;
  f.SyncAndPlay();
  f.line.replies = "G0\r";  // type 0: always the version warning
  f.Tick();
  EXPECT_EQ(f.messages.shown, 0) << "a box in the display tick would halt the show";
  EXPECT_EQ(f.view.message,
            "Your Hardware revision works not good together with Lumora 3.2. Please update your hardware!");
  f.Tick();
  f.Tick();
  EXPECT_EQ(f.line.TakeCommands(), AltnCommand(0) + AltnCommand(1) + AltnCommand(2)) << "the show plays on";
  EXPECT_EQ(f.view.message,
            "Your Hardware revision works not good together with Lumora 3.2. Please update your hardware!")
      << "held like the jump message";

  f.engine.BtnEditClick(Sender::Program);  // as autoplay does, from inside the tick
  EXPECT_EQ(f.messages.shown, 0) << "not inside the call that entered Edit";
  ASSERT_EQ(later.size(), 1u);
  later[0]();
  EXPECT_EQ(f.messages.shown, 1);

  // In Edit the warning is a box, as after Sync, once the tick has returned.
  f.line.replies = "G0\r";
  f.Tick();
  EXPECT_EQ(f.messages.shown, 1);
  ASSERT_EQ(later.size(), 2u);
  later[1]();
  EXPECT_EQ(f.messages.shown, 2);
}

TEST(Modes, SyncResetsOrReleasesTheController) {
  PlaybackFixture f;
  struct HintView : PlaybackView {
    std::string hint;
    void SetSyncHint(const std::string& h) override { hint = h; }
  } view;
  f.engine.SetView(&view);
  f.engine.BtnSyncClick();
  EXPECT_TRUE(f.engine.ProjectorsActive());
  EXPECT_EQ(view.hint, "Switch projectors inactive");
  EXPECT_EQ(f.line.TakeCommands().substr(0, 1), "G") << "the reset opens with G";
  f.engine.BtnSyncClick();
  EXPECT_FALSE(f.engine.ProjectorsActive());
  EXPECT_EQ(view.hint, "Switch projectors active");
  EXPECT_EQ(f.line.TakeCommands(), "Q\r");
}

TEST(Modes, SyncHintsInEachLanguage) {
  EXPECT_STREQ(SyncHint(UiLanguage::German, true), "Proj. inaktiv schalten");
  EXPECT_STREQ(SyncHint(UiLanguage::German, false), "Proj. aktiv schalten");
  EXPECT_STREQ(SyncHint(UiLanguage::Dutch, true), "Proj. deaktiveren");
  EXPECT_STREQ(SyncHint(UiLanguage::Dutch, false), "Proj. aktiveren");
  EXPECT_STREQ(JumpMessage(UiLanguage::German), "Zeit-Code Sprung gefunden !");
  EXPECT_STREQ(JumpMessage(UiLanguage::Dutch), "Tijdkode sprong gevonden !");
}

TEST(EnterInPlay, ABlockMarkedCueTakesTheClockAndMovesItsRelativeBlock) {
  PlaybackFixture f;
  f.Show({{10, 0},
          {100, BlockMark | RelativeMark},
          {120, RelativeMark},
          {130, RelativeMark | WaitMark},
          {140, RelativeMark | BlockMark},  // heads a block of its own
          {150, RelativeMark}});
  f.SyncAndPlay();
  f.Tick(100);
  f.Tick(100);
  f.Tick(100);  // clock 60 steps (3 s)
  ASSERT_EQ(f.engine.DisplayIndex(), 1);
  f.table.SetModified(false);
  f.engine.EnterInPlay();
  EXPECT_TRUE(f.table.Modified());
  EXPECT_EQ(f.table[1].Time, 60);
  EXPECT_EQ(f.table[2].Time, 80);
  EXPECT_EQ(f.table[3].Time, 90) << "a wait mark does not end the block";
  EXPECT_EQ(f.table[4].Time, 140) << "a block mark does";
  EXPECT_EQ(f.table[5].Time, 150);
}

TEST(EnterInPlay, TheCalledCueIsLimitedByItsPredecessorOnly) {
  struct Case {
    ShowTime clock, expect;
  } cases[] = {{5, 10}, {10, 10}, {400, 400}};  // 400 is past the next cue: allowed
  for (const Case& c : cases) {
    PlaybackFixture f;
    f.Show({{10, 0}, {100, BlockMark}, {200, 0}});
    f.SyncAndPlay();
    f.counter.on = false;
    f.counter.value = 20 * 5;
    f.engine.DispTimerTimer();  // cue 0 passed
    ASSERT_EQ(f.engine.DisplayIndex(), 1);
    f.counter.value = c.clock * 5;
    f.engine.EnterInPlay();
    EXPECT_EQ(f.table[1].Time, c.expect) << c.clock;
    EXPECT_EQ(f.table[2].Time, 200);
  }
}

TEST(EnterInPlay, AnUnmarkedCueOrEditModeChangesNothing) {
  PlaybackFixture f;
  f.Show({{100, 0}, {200, BlockMark}});
  f.table.SetModified(false);
  f.engine.EnterInPlay();  // Edit mode
  f.SyncAndPlay();
  f.engine.EnterInPlay();  // cue 0 has no mark
  EXPECT_FALSE(f.table.Modified());
  EXPECT_EQ(f.table[0].Time, 100);
}

}  // namespace
}  // namespace lumora::test
