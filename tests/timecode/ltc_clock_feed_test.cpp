// LTC frames into the playback engine through the time-code entry point:
// the controller's rule for jumps and the clock correction, backwards as a
// jump at every tick, autoplay starting with the signal and ending when it
// is lost, and only for the clock source TC ext.
#include "timecode/ltc_clock_feed.h"

#include <gtest/gtest.h>

#include "tests/playback/playback_fixture.h"

namespace lumora {
namespace {

using test::PlaybackFixture;

constexpr std::int64_t TickUs = 200000;

// One frame per reading at 25 fps, the last one `ago` µs before the tick.
std::vector<LtcReading> Frames(double from_ms, int count, std::int64_t tick_us, std::int64_t ago_us = 0,
                               bool reverse = false) {
  std::vector<LtcReading> out;
  for (int i = 0; i < count; ++i) {
    LtcReading r;
    const int k = count - 1 - i;  // frames before the last
    r.Frame.ShowTimeMs = from_ms + (reverse ? -i : i) * 40.0;
    r.Frame.Reverse = reverse;
    r.Frame.State = reverse ? LtcState::Jump : LtcState::Locked;
    r.ArrivedUs = tick_us - ago_us - k * 40000;
    out.push_back(r);
  }
  return out;
}

struct FeedFixture : PlaybackFixture {
  LtcClockFeed feed{engine.Timecode()};
  std::int64_t now = 1000000;
  explicit FeedFixture(std::uint8_t source = ClockSourceTcExt) : PlaybackFixture(source) {}
  // The frames of one tick's time, then the tick; true when that tick
  // reported a time-code jump (the message bar is written with it only on
  // the tick that takes the flag).
  bool TickWith(const std::vector<LtcReading>& readings, LtcState state = LtcState::Locked) {
    view.message.clear();
    feed.Tick(readings, state, now);
    engine.DispTimerTimer();
    now += TickUs;
    return view.message == JumpMessage(UiLanguage::English);
  }
};

TEST(LtcClockFeed, TheClockStandsWhereTheSignalIsAtTheTick) {
  FeedFixture f;
  // Show time 10.00 s arrived 120 ms before the tick: the signal is at
  // 10.12 s then, step 202.
  f.TickWith(Frames(10000 - 4 * 40, 5, f.now, 120000));
  EXPECT_EQ(f.replies.ReceivedTime, 202);
  EXPECT_EQ(f.counter.value, 202 * 5);
  EXPECT_EQ(f.view.clock, " 0:10.10");
}

struct JumpCase {
  const char* name;
  double moveMs;  // how far the signal moved from one tick to the next
  bool jump;
};

TEST(LtcClockFeed, JumpsAsTheControllersTimeCode) {
  const JumpCase cases[] = {
      {"on by one tick", 200, false},
      {"on by 0.5 s", 500, false},
      {"on by 0.55 s", 550, true},
      {"standing", 0, false},
      {"back by 0.5 s", -500, false},
      {"back by a second", -1000, true},
      {"ahead by ten minutes", 600000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FeedFixture f;
    // From 0 to 10 s is a jump of its own; then the signal runs on.
    double ms = 10000;
    EXPECT_TRUE(f.TickWith(Frames(ms - 4 * 40, 5, f.now)));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(f.TickWith(Frames((ms += 200) - 4 * 40, 5, f.now)));
    const ShowTime before = f.replies.ReceivedTime;
    EXPECT_EQ(f.TickWith(Frames(ms + c.moveMs, 1, f.now)), c.jump);
    EXPECT_EQ(f.replies.ReceivedTime, before + static_cast<ShowTime>(c.moveMs / 50));
  }
}

TEST(LtcClockFeed, BackwardsIsAJumpAtEveryTick) {
  FeedFixture f;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(f.TickWith(Frames(20000 - i * 200, 5, f.now, 0, true))) << i;
  EXPECT_EQ(f.replies.ReceivedTime, (20000 - 3 * 200 - 4 * 40) / 50);
}

TEST(LtcClockFeed, AutoplayFollowsTheSignalAndEndsWhenItIsLost) {
  FeedFixture f;
  f.settings.Autoplay = true;
  f.Show({{100, 0}, {400, 0}});
  f.engine.BtnSyncClick();
  ASSERT_EQ(f.engine.Mode(), PlayMode::Edit);
  double ms = 1000;
  for (int i = 0; i < 3; ++i, ms += 200) f.TickWith(Frames(ms, 5, f.now));
  EXPECT_EQ(f.engine.Mode(), PlayMode::Play);
  // The signal stops: the receiver says lost, no frames come.
  int ticks = 0;
  while (f.engine.Mode() == PlayMode::Play && ticks < 10) {
    f.TickWith({}, LtcState::Lost);
    ++ticks;
  }
  EXPECT_EQ(f.engine.Mode(), PlayMode::Edit);
  EXPECT_EQ(ticks, 2);  // the clock stood for three samples
}

TEST(LtcClockFeed, OnlyTcExtFollows) {
  for (std::uint8_t source : {ClockSourceTcInt, ClockSourceWave, ClockSourceCadenz}) {
    SCOPED_TRACE(static_cast<int>(source));
    FeedFixture f(source);
    EXPECT_FALSE(f.TickWith(Frames(50000, 5, f.now)));
    EXPECT_FALSE(f.TickWith(Frames(9000, 5, f.now, 0, true)));
    EXPECT_EQ(f.replies.ReceivedTime, 0);
  }
}

TEST(LtcClockFeed, NothingIsSentWhileLost) {
  FeedFixture f;
  f.TickWith(Frames(5000, 5, f.now));
  const ShowTime before = f.replies.ReceivedTime;
  f.TickWith({}, LtcState::Lost);
  f.TickWith({}, LtcState::Lost);
  EXPECT_EQ(f.replies.ReceivedTime, before);
  // Locked without new frames (between two of them): the time runs on
  // from the last one.
  f.TickWith({}, LtcState::Locked);
  EXPECT_GT(f.replies.ReceivedTime, before);
}

// What the feed says where the signal stands to the millisecond, for the
// tick to place cues by: the last frame's time plus the time since it came
// in, only while the signal runs forwards.
class StandsAtRecorder final : public TimecodeInput {
 public:
  void FullTimecode(ShowTime) override {}
  void TimecodeBackwards() override {}
  void TimecodeStandsAt(double show_ms, std::int64_t at_us) override { said.push_back({show_ms, at_us}); }
  std::vector<TimecodeAnchor> said;
};

TEST(LtcClockFeed, SaysWhereARunningSignalStandsToTheMillisecond) {
  constexpr std::int64_t Now = 5'000'000;
  const struct {
    const char* what;
    std::vector<LtcReading> readings;
    LtcState state;
    std::optional<double> ms;  // nullopt: nothing said
  } cases[] = {
      {"the last frame 23.5 ms ago", Frames(10000, 3, Now, 23500), LtcState::Locked, 10080 + 23.5},
      {"just in", Frames(777, 1, Now), LtcState::Locked, 777},
      {"backwards", Frames(10000, 3, Now, 0, true), LtcState::Jump, std::nullopt},
      {"lost", Frames(10000, 3, Now, 100000), LtcState::Lost, std::nullopt},
  };
  for (const auto& c : cases) {
    StandsAtRecorder input;
    LtcClockFeed feed(input);
    feed.Tick(c.readings, c.state, Now);
    if (!c.ms) {
      EXPECT_TRUE(input.said.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(input.said.size(), 1u) << c.what;
    EXPECT_DOUBLE_EQ(input.said[0].ShowMs, *c.ms) << c.what;
    EXPECT_EQ(input.said[0].AtUs, Now) << c.what;
  }
}

}  // namespace
}  // namespace lumora
