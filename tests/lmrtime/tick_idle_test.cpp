// The tick thread sleeps while no tick would do anything, and takes up its
// work as soon as something gives it some: an idle program must not wake
// a hundred times a second for nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "lmrtime/tick_thread.h"
#include "lmrtime/timer_block.h"

namespace lumora::lmrtime {
namespace {

using std::chrono::milliseconds;

constexpr std::uint16_t Base = 0x300;

// Counts the tick's port accesses; says it is empty when told so.
class PollCountingBus : public PortBus {
 public:
  explicit PollCountingBus(bool empty) : empty_(empty) {}
  std::uint8_t In(std::uint16_t) override {
    reads.fetch_add(1);
    return 0xFF;
  }
  void Out(std::uint16_t, std::uint8_t) override { writes.fetch_add(1); }
  bool Empty() override { return empty_; }
  std::atomic<int> reads{0}, writes{0};

 private:
  bool empty_;
};

// Whether done() comes true within a limit generous enough for a loaded
// machine; the figure itself is never the point.
bool Eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + milliseconds(3000);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

struct State {
  const char* name;
  bool emptyBus;
  std::uint16_t port;
  std::uint8_t clockOn;
  std::size_t queued;
};

void Apply(const State& s, TimerBlock& block) {
  block.CardPort = s.port;
  block.ClockOn = s.clockOn;
  const std::vector<std::uint8_t> bytes(s.queued, 'A');
  QueueBytes(block, bytes.data(), bytes.size());
}

TEST(TickIdle, NothingToDoMeansNoWakeUps) {
  const State cases[] = {
      {"no card port, the clock on", false, 0, 1, 0},
      {"no card port, bytes queued", false, 0, 0, 30},
      {"an empty bus, the clock off, nothing queued", true, Base, 0, 0},
  };
  for (const State& c : cases) {
    SCOPED_TRACE(c.name);
    auto block = std::make_unique<TimerBlock>();
    Apply(c, *block);
    PollCountingBus bus(c.emptyBus);
    TickThread ticker;
    ASSERT_TRUE(ticker.Start(*block, bus));
    ASSERT_TRUE(Eventually([&] { return ticker.Idle(); })) << "never went idle, " << ticker.Wakeups() << " wake-ups";
    const std::uint64_t asleep = ticker.Wakeups();
    // Twenty ticks' worth of time, in which a ticking thread would wake
    // twenty times.
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(ticker.Wakeups(), asleep);
    EXPECT_EQ(bus.reads.load() + bus.writes.load(), 0) << "nothing may be polled";
    EXPECT_EQ(block->Counter.load(), 0);
    ticker.Stop();
    EXPECT_FALSE(ticker.Running()) << "a sleeping thread stops too";
  }
}

TEST(TickIdle, WorkWakesItAndItSleepsAgainWhenDone) {
  struct Case {
    const char* name;
    State idle;
    std::function<void(TimerBlock&)> arm;
    std::function<bool(TimerBlock&, PollCountingBus&)> worked;
    // Whether the work ends by itself (then the thread sleeps again).
    bool endsByItself;
  } cases[] = {
      {"a card port set, on a card that may answer",
       {"", false, 0, 0, 0},
       [](TimerBlock& b) { SetCardPort(b, Base); },
       [](TimerBlock&, PollCountingBus& bus) { return bus.reads.load() >= 18; },
       false},
      {"the clock switched on",
       {"", true, Base, 0, 0},
       [](TimerBlock& b) { SetClockOn(b, 1); },
       [](TimerBlock& b, PollCountingBus&) { return b.Counter.load() >= 3; },
       false},
      {"bytes queued",
       {"", true, Base, 0, 0},
       [](TimerBlock& b) {
         const std::vector<std::uint8_t> bytes(40, 'B');
         QueueBytes(b, bytes.data(), bytes.size());
       },
       [](TimerBlock& b, PollCountingBus& bus) { return TransmitCount(b) == 0 && bus.writes.load() == 40; },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto block = std::make_unique<TimerBlock>();
    Apply(c.idle, *block);
    PollCountingBus bus(c.idle.emptyBus);
    TickThread ticker;
    ASSERT_TRUE(ticker.Start(*block, bus));
    ASSERT_TRUE(Eventually([&] { return ticker.Idle(); }));
    c.arm(*block);
    EXPECT_TRUE(Eventually([&] { return c.worked(*block, bus); })) << "the tick did not take up its work";
    if (c.endsByItself) {
      EXPECT_TRUE(Eventually([&] { return ticker.Idle(); })) << "done, it sleeps again";
    } else {
      EXPECT_FALSE(ticker.Idle());
    }
    ticker.Stop();
  }
}

}  // namespace
}  // namespace lumora::lmrtime
