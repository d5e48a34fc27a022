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
  Library lib(bus);
  EXPECT_FALSE(lib.initialised());
  EXPECT_EQ(lib.block(), nullptr);
  EXPECT_EQ(lib.MakeTimer(), 0);
  EXPECT_FALSE(lib.timerRunning());
  lib.Kill();  // releases nothing, and does not fail
  EXPECT_FALSE(lib.initialised());
}

TEST(Library, ASecondInitKeepsTheFirstWindowAndBlock) {
  CountingBus bus;
  Library lib(bus);
  lib.Init(0x1234);
  ASSERT_TRUE(lib.initialised());
  TimerBlock* first = lib.block();
  first->Counter = 42;
  lib.Init(0x5678);
  EXPECT_EQ(lib.block(), first);
  EXPECT_EQ(lib.block()->Window.load(), 0x1234);
  EXPECT_EQ(lib.block()->Counter.load(), 42);
}

TEST(Library, StartsZeroed) {
  CountingBus bus;
  Library lib(bus);
  lib.Init(1);
  TimerBlock& b = *lib.block();
  EXPECT_EQ(b.Counter.load(), 0);
  EXPECT_EQ(b.ClockOn.load(), 0);
  EXPECT_EQ(b.CardPort.load(), 0);
  EXPECT_EQ(TransmitCount(b), 0);
  EXPECT_EQ(ReceiveCount(b), 0);
}

TEST(Library, AtMostOneTimerRuns) {
  CountingBus bus;
  Library lib(bus);
  lib.Init(1);
  const std::uint16_t first = lib.MakeTimer();
  const std::uint16_t second = lib.MakeTimer();
  EXPECT_NE(first, 0);
  EXPECT_NE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(lib.timerId(), second);
  EXPECT_TRUE(lib.timerRunning());
  lib.KillTimer();
  EXPECT_FALSE(lib.timerRunning());
  EXPECT_EQ(lib.timerId(), 0);
  lib.KillTimer();  // a second stop is harmless
}

TEST(Library, KillStopsTheTickAndReleasesTheBlock) {
  CountingBus bus;
  Library lib(bus);
  lib.Init(1);
  lib.block()->CardPort = 0x300;
  ASSERT_NE(lib.MakeTimer(), 0);
  // The tick polls the card nine times every 10 ms.
  for (int i = 0; i < 300 && bus.statusReads.load() < 18; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(bus.statusReads.load(), 18);
  lib.Kill();
  EXPECT_FALSE(lib.initialised());
  EXPECT_FALSE(lib.timerRunning());
  const int after = bus.statusReads.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(bus.statusReads.load(), after);
  EXPECT_EQ(lib.MakeTimer(), 0);
}

}  // namespace
}  // namespace lumora::lmrtime
