// The library's life cycle: initialisation, the one periodic timer, release.
#include "lmrtime/library.h"

#include <gtest/gtest.h>
#include <time.h>

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace lumora::lmrtime {
namespace {

class CountingBus : public PortBus {
 public:
  std::uint8_t In(std::uint16_t) override {
    statusReads.fetch_add(1);
    return 0xFF;
  }
  void Out(std::uint16_t, std::uint8_t) override {}
  std::atomic<int> statusReads{0};
};

TEST(Library, UninitialisedItStartsNoTimer) {
  CountingBus bus;
  Library lib;
  EXPECT_FALSE(lib.Initialised());
  EXPECT_EQ(lib.Block(), nullptr);
  EXPECT_EQ(lib.MakeTimer(bus), 0);
  EXPECT_FALSE(lib.TimerRunning());
  lib.Kill();  // releases nothing, and does not fail
  EXPECT_FALSE(lib.Initialised());
}

TEST(Library, ASecondInitKeepsTheFirstWindowAndBlock) {
  CountingBus bus;
  Library lib;
  lib.Init(0x1234);
  ASSERT_TRUE(lib.Initialised());
  TimerBlock* first = lib.Block();
  first->Counter = 42;
  lib.Init(0x5678);
  EXPECT_EQ(lib.Block(), first);
  EXPECT_EQ(lib.Block()->Window.load(), 0x1234);
  EXPECT_EQ(lib.Block()->Counter.load(), 42);
}

TEST(Library, StartsZeroed) {
  CountingBus bus;
  Library lib;
  lib.Init(1);
  TimerBlock& b = *lib.Block();
  EXPECT_EQ(b.Counter.load(), 0);
  EXPECT_EQ(b.ClockOn.load(), 0);
  EXPECT_EQ(b.CardPort.load(), 0);
  EXPECT_EQ(TransmitCount(b), 0);
  EXPECT_EQ(ReceiveCount(b), 0);
}

TEST(Library, AtMostOneTimerRuns) {
  // The second timer polls a bus of its own: once it runs, the first bus
  // is not touched any more.
  CountingBus bus, other;
  Library lib;
  lib.Init(1);
  lib.Block()->CardPort = 0x300;
  const std::uint16_t first = lib.MakeTimer(other);
  const std::uint16_t second = lib.MakeTimer(bus);
  EXPECT_NE(first, 0);
  EXPECT_NE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(lib.TimerId(), second);
  EXPECT_TRUE(lib.TimerRunning());
  const int first_reads = other.statusReads.load();
  for (int i = 0; i < 300 && bus.statusReads.load() < 18; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(bus.statusReads.load(), 18);
  EXPECT_EQ(other.statusReads.load(), first_reads);
  lib.KillTimer();
  EXPECT_FALSE(lib.TimerRunning());
  EXPECT_EQ(lib.TimerId(), 0);
  lib.KillTimer();  // a second stop is harmless
}

TEST(Library, KillStopsTheTickAndReleasesTheBlock) {
  CountingBus bus;
  Library lib;
  lib.Init(1);
  lib.Block()->CardPort = 0x300;
  ASSERT_NE(lib.MakeTimer(bus), 0);
  // The tick polls the card nine times every 10 ms.
  for (int i = 0; i < 300 && bus.statusReads.load() < 18; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(bus.statusReads.load(), 18);
  lib.Kill();
  EXPECT_FALSE(lib.Initialised());
  EXPECT_FALSE(lib.TimerRunning());
  const int after = bus.statusReads.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(bus.statusReads.load(), after);
  EXPECT_EQ(lib.MakeTimer(bus), 0);
}

}  // namespace
}  // namespace lumora::lmrtime

namespace lumora::lmrtime {
namespace {

// A bus that holds the tick up once, for 200 ms, as a badly behaved
// system might: the ticks missed meanwhile are run at once, so the counter
// ends where the time is.
class StallingBus : public PortBus {
 public:
  std::uint8_t In(std::uint16_t) override {
    if (++reads_ == 9 * 5) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return 0xFF;
  }
  void Out(std::uint16_t, std::uint8_t) override {}

 private:
  int reads_ = 0;  // the tick's thread only
};

TEST(Library, ATickHeldUpCatchesUpWithoutLosingTime) {
  StallingBus bus;
  Library lib;
  lib.Init(1);
  lib.Block()->CardPort = 0x300;
  lib.Block()->ClockOn = 1;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_NE(lib.MakeTimer(bus), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const double elapsed_ticks =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / 10.0;
  const int counted = lib.Block()->Counter.load();
  lib.KillTimer();
  std::printf("after a 200 ms hold-up: %d ticks counted in %.1f tick periods\n", counted, elapsed_ticks);
  // Without catching up it would be about 20 short.
  EXPECT_NEAR(counted, elapsed_ticks, 5.0);
}

// At the first poll of each tick, what the block says of that tick: the
// counter it made, the deadline it keeps there, and when it really ran.
// One tick is held up for 35 ms, so that the ticks missed meanwhile run
// late, back to back.
class TickRecordingBus : public PortBus {
 public:
  explicit TickRecordingBus(const TimerBlock& block) : block_(block) {}
  struct Seen {
    std::int32_t Counter;
    std::int64_t DueNs;
    std::int64_t RanNs;
  };
  std::uint8_t In(std::uint16_t) override {
    if (reads_++ % PollsPerTick == 0 && used.load() < seen.size()) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      seen[used.load()] = {block_.Counter.load(), block_.TickDueNs.load(),
                           std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec};
      used.fetch_add(1);
      if (used.load() == 20) std::this_thread::sleep_for(std::chrono::milliseconds(35));
    }
    return 0xFF;
  }
  void Out(std::uint16_t, std::uint8_t) override {}

  std::array<Seen, 400> seen{};
  std::atomic<std::size_t> used{0};

 private:
  const TimerBlock& block_;
  int reads_ = 0;  // the tick's thread only
};

TEST(Library, TheTickTimeReadIsTheTicksOwnDeadline) {
  Library lib;
  lib.Init(1);
  TickRecordingBus bus(*lib.Block());
  lib.Block()->CardPort = 0x300;
  lib.Block()->ClockOn = 1;
  ASSERT_NE(lib.MakeTimer(bus), 0);
  // Read from outside, as the program does, while 60 ticks run (at most 3 s).
  std::vector<CounterAtTick> read;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (bus.used.load() < 60 && std::chrono::steady_clock::now() < limit) {
    read.push_back(CounterAndTickBetweenTicks(*lib.Block()));
    std::this_thread::sleep_for(std::chrono::microseconds(700));
  }
  lib.KillTimer();
  const std::size_t ticks = bus.used.load();
  ASSERT_GE(ticks, 60u);

  // Each tick keeps its own deadline: one 10 ms step after the one before,
  // however late it ran, and never after it ran.
  std::map<std::int32_t, std::int64_t> due_of;
  for (std::size_t i = 0; i < ticks; ++i) {
    const auto& t = bus.seen[i];
    EXPECT_LE(t.DueNs, t.RanNs) << "tick " << i;
    if (i > 0) {
      EXPECT_EQ(t.Counter, bus.seen[i - 1].Counter + 1) << "tick " << i;
      EXPECT_EQ(t.DueNs - bus.seen[i - 1].DueNs, TickNanoseconds) << "tick " << i;
    }
    due_of[t.Counter] = t.DueNs;
  }
  // What the program reads is always a pair one tick made.
  std::size_t matched = 0;
  for (const CounterAtTick& r : read) {
    const auto it = due_of.find(r.Counter);
    if (it == due_of.end()) continue;  // before the first tick recorded
    EXPECT_EQ(r.TickDueNs, it->second) << "counter " << r.Counter;
    ++matched;
  }
  EXPECT_GT(matched, read.size() / 2);
}

}  // namespace
}  // namespace lumora::lmrtime
