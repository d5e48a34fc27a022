// The library's life cycle: initialisation, the one periodic timer, release.
#include "lmrtime/library.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

}  // namespace
}  // namespace lumora::lmrtime
