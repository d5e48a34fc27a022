// The tick and the rings, driven tick by tick over a recording bus.
#include "lmrtime/timer_block.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

namespace lumora::lmrtime {
namespace {

constexpr std::uint16_t Base = 0x340;

// A card that records what is written to its data port, with the poll slot
// it arrived in, and offers the bytes of `pending` at its data port.
class RecordingCard : public PortBus {
 public:
  struct Write {
    std::uint8_t value;
    int slot;  // 1-based poll of the tick in which it was written
  };
  std::uint8_t In(std::uint16_t port) override {
    ++accesses;
    if (port == Base + 1) {
      ++slot_;
      return pending.empty() ? 0x20 : 0x00;
    }
    if (port == Base && !pending.empty()) {
      const std::uint8_t b = pending.front();
      pending.pop_front();
      return b;
    }
    return 0xFF;
  }
  void Out(std::uint16_t port, std::uint8_t value) override {
    ++accesses;
    if (port == Base) writes.push_back({value, slot_ % PollsPerTick + 1});
  }
  std::vector<std::uint8_t> Written() const {
    std::vector<std::uint8_t> v;
    for (const auto& w : writes) v.push_back(w.value);
    return v;
  }

  std::deque<std::uint8_t> pending;
  std::vector<Write> writes;
  int accesses = 0;

 private:
  int slot_ = 0;
};

class TickTest : public ::testing::Test {
 protected:
  TickTest() : block_(std::make_unique<TimerBlock>()), b(*block_) {}
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Tick(b, card);
  }
  void Queue(const std::vector<std::uint8_t>& bytes) { QueueBytes(b, bytes.data(), bytes.size()); }

  std::unique_ptr<TimerBlock> block_;
  TimerBlock& b;
  RecordingCard card;
};

TEST_F(TickTest, WithoutCardPortNothingMoves) {
  b.ClockOn = 1;
  b.Counter = 700;
  Queue({'A', 'B'});
  card.pending = {'x'};
  Ticks(50);
  EXPECT_EQ(b.Counter.load(), 700);
  EXPECT_EQ(TransmitCount(b), 2);
  EXPECT_EQ(ReceiveCount(b), 0);
  EXPECT_EQ(card.accesses, 0);
}

TEST_F(TickTest, CounterCountsOneATickOnlyWhileTheClockIsOn) {
  b.CardPort = Base;
  Ticks(10);
  EXPECT_EQ(b.Counter.load(), 0);
  b.ClockOn = 1;
  Ticks(100);
  EXPECT_EQ(b.Counter.load(), 100);
  b.Counter = 5000;
  Ticks(1);
  EXPECT_EQ(b.Counter.load(), 5001);
  b.ClockOn = 0;
  Ticks(5);
  EXPECT_EQ(b.Counter.load(), 5001);
}

TEST_F(TickTest, ZeroBytesUseTheirSlotWithoutReachingTheCard) {
  b.CardPort = Base;
  Queue({0x00, 0x41, 0x00});
  Ticks(1);
  ASSERT_EQ(card.writes.size(), 1u);
  EXPECT_EQ(card.writes[0].value, 0x41);
  EXPECT_EQ(card.writes[0].slot, 2);
  EXPECT_EQ(TransmitCount(b), 0);
}

TEST_F(TickTest, NineBytesLeaveEachTickInOrder) {
  b.CardPort = Base;
  std::vector<std::uint8_t> bytes;
  for (int i = 1; i <= 20; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
  Queue(bytes);
  const std::uint16_t expected[] = {11, 2, 0};
  for (std::uint16_t left : expected) {
    Ticks(1);
    EXPECT_EQ(TransmitCount(b), left);
  }
  EXPECT_EQ(card.Written(), bytes);
}

TEST_F(TickTest, AFullRingDrainsIn445Ticks) {
  b.CardPort = Base;
  Queue(std::vector<std::uint8_t>(TxRingSize, 'n'));
  EXPECT_EQ(TransmitCount(b), 4004);
  Ticks(444);
  EXPECT_EQ(TransmitCount(b), 8);
  Ticks(1);
  EXPECT_EQ(TransmitCount(b), 0);
  EXPECT_EQ(card.writes.size(), 4004u);
}

TEST_F(TickTest, WritingPastTheEndWrapsAt4004) {
  b.CardPort = Base;
  Queue(std::vector<std::uint8_t>(4000, 'a'));
  Ticks(445);
  ASSERT_EQ(TransmitIndices(b).write, 4000);
  ASSERT_EQ(TransmitIndices(b).read, 4000);
  std::vector<std::uint8_t> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back(static_cast<std::uint8_t>('A' + i));
  Queue(twenty);
  EXPECT_EQ(TransmitIndices(b).write, 16);
  EXPECT_EQ(b.TxRing[4000].load(), 'A');
  EXPECT_EQ(b.TxRing[4003].load(), 'D');
  EXPECT_EQ(b.TxRing[0].load(), 'E');
  EXPECT_EQ(b.TxRing[15].load(), 'T');
  card.writes.clear();
  Ticks(3);
  EXPECT_EQ(card.Written(), twenty);
  EXPECT_EQ(TransmitIndices(b).read, 16);
}

TEST_F(TickTest, BytesBeyondTheRingAreDroppedNotOverwritten) {
  b.CardPort = Base;
  Queue(std::vector<std::uint8_t>(4000, 'a'));
  Queue({'b', 'b', 'b', 'b', 'X', 'X'});
  EXPECT_EQ(TransmitCount(b), 4004);
  Ticks(445);
  const auto written = card.Written();
  ASSERT_EQ(written.size(), 4004u);
  EXPECT_EQ(written.front(), 'a');
  EXPECT_EQ(written.back(), 'b');
}

TEST_F(TickTest, FlushDropsEverythingQueued) {
  b.CardPort = Base;
  Queue({'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1'});
  Ticks(1);
  FlushTransmit(b);
  EXPECT_EQ(TransmitCount(b), 0);
  EXPECT_EQ(TransmitIndices(b).read, 0);
  EXPECT_EQ(TransmitIndices(b).write, 0);
  Ticks(2);
  EXPECT_EQ(card.writes.size(), 9u);
  Queue({'Q'});
  Ticks(1);
  EXPECT_EQ(card.writes.back().value, 'Q');
}

TEST_F(TickTest, ReceivesAtMostNineATickAndHandsThemOutInOrder) {
  b.CardPort = Base;
  for (int i = 0; i < 12; ++i) card.pending.push_back(static_cast<std::uint8_t>('a' + i));
  Ticks(1);
  EXPECT_EQ(ReceiveCount(b), 9);
  Ticks(1);
  ASSERT_EQ(ReceiveCount(b), 12);
  std::string got;
  while (ReceiveCount(b) > 0) got += static_cast<char>(TakeReceived(b));
  EXPECT_EQ(got, "abcdefghijkl");
}

TEST_F(TickTest, ReadingAnEmptyRingChangesNothing) {
  b.CardPort = Base;
  card.pending = {'x', 'y'};
  Ticks(1);
  TakeReceived(b);
  TakeReceived(b);
  const auto read = b.RxRead.load(), write = b.RxWrite.load();
  EXPECT_EQ(TakeReceived(b), 0);
  EXPECT_EQ(b.RxRead.load(), read);
  EXPECT_EQ(b.RxWrite.load(), write);
  EXPECT_EQ(ReceiveCount(b), 0);
}

TEST_F(TickTest, AFullReceiveRingLeavesBytesInTheCard) {
  b.CardPort = Base;
  for (int i = 0; i < 300; ++i) card.pending.push_back(static_cast<std::uint8_t>(i));
  Ticks(40);
  EXPECT_EQ(ReceiveCount(b), 255);
  EXPECT_EQ(card.pending.size(), 45u);
  for (int i = 0; i < 255; ++i) ASSERT_EQ(TakeReceived(b), static_cast<std::uint8_t>(i));
  Ticks(5);
  ASSERT_EQ(ReceiveCount(b), 45);
  EXPECT_EQ(TakeReceived(b), 255);
  EXPECT_EQ(TakeReceived(b), 0);  // byte 256 of the stream wraps to 0
  EXPECT_EQ(TakeReceived(b), 1);
}

// The program's thread queues and reads while another thread ticks as fast
// as it can: every byte arrives once and in order, both ways.
class LoopbackCard : public PortBus {
 public:
  std::uint8_t In(std::uint16_t port) override {
    if (port == Base + 1) return next_ < Total ? 0x00 : 0x20;
    return static_cast<std::uint8_t>(next_++ % 251);
  }
  void Out(std::uint16_t, std::uint8_t value) override { sent.push_back(value); }
  static constexpr int Total = 20000;
  std::vector<std::uint8_t> sent;

 private:
  int next_ = 0;
};

TEST(TickConcurrency, RingsHandOverEveryByteOnceAndInOrder) {
  auto block = std::make_unique<TimerBlock>();
  block->CardPort = Base;
  LoopbackCard card;
  std::atomic<bool> done{false};
  std::thread ticker([&] {
    while (!done.load()) Tick(*block, card);
  });
  std::vector<std::uint8_t> received;
  int queued = 0;
  while (queued < LoopbackCard::Total || received.size() < LoopbackCard::Total) {
    if (queued < LoopbackCard::Total && TransmitCount(*block) < 3000) {
      std::uint8_t chunk[97];
      for (auto& c : chunk) c = static_cast<std::uint8_t>(queued++ % 255 + 1);
      QueueBytes(*block, chunk, sizeof chunk);
    }
    while (ReceiveCount(*block) > 0) received.push_back(TakeReceived(*block));
  }
  while (TransmitCount(*block) > 0) std::this_thread::yield();
  done = true;
  ticker.join();
  ASSERT_EQ(card.sent.size(), static_cast<std::size_t>(queued));
  for (int i = 0; i < queued; ++i) ASSERT_EQ(card.sent[i], i % 255 + 1) << "byte " << i;
  for (int i = 0; i < LoopbackCard::Total; ++i) ASSERT_EQ(received[i], i % 251) << "byte " << i;
}

// A flush followed at once by a refill of the same length leaves the ring
// indices as they were. A tick that read the first byte of the old fill
// just before must not then send it as if it were the first of the new
// one. Each fill is two bytes naming their fill and position; the second
// byte of a fill can only follow its own first byte.
class SequenceCard : public PortBus {
 public:
  std::uint8_t In(std::uint16_t) override {
    started.store(true);
    return 0x20;
  }
  void Out(std::uint16_t, std::uint8_t value) override { sent.push_back(value); }
  std::atomic<bool> started{false};
  std::vector<std::uint8_t> sent;
};

TEST(TickConcurrency, ATickNeverSendsAByteOfAFillFlushedUnderIt) {
  auto block = std::make_unique<TimerBlock>();
  block->CardPort = Base;
  SequenceCard card;
  card.sent.reserve(1 << 24);
  std::atomic<bool> done{false};
  std::thread ticker([&] {
    while (!done.load(std::memory_order_relaxed)) Tick(*block, card);
  });
  while (!card.started.load()) std::this_thread::yield();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  for (int fill = 0; fill % 1024 != 0 || std::chrono::steady_clock::now() < until; ++fill) {
    const auto first = static_cast<std::uint8_t>(1 + fill % 127 * 2);
    const std::uint8_t bytes[2] = {first, static_cast<std::uint8_t>(first + 1)};
    FlushTransmit(*block);
    QueueBytes(*block, bytes, 2);
  }
  done = true;
  ticker.join();
  int strays = 0;
  for (std::size_t i = 0; i < card.sent.size(); ++i) {
    const bool second = card.sent[i] % 2 == 0;
    if (second && (i == 0 || card.sent[i - 1] != card.sent[i] - 1)) ++strays;
  }
  std::printf("%zu bytes sent while flushing and refilling\n", card.sent.size());
  EXPECT_GT(card.sent.size(), 0u);
  EXPECT_EQ(strays, 0);
}

// A card that holds the tick inside its first write until let go, as a
// card thread taken off its core does on a busy machine.
class HoldingCard : public PortBus {
 public:
  std::uint8_t In(std::uint16_t) override { return 0x20; }
  void Out(std::uint16_t, std::uint8_t) override {
    inside.store(true);
    while (!release.load()) std::this_thread::yield();
  }
  std::atomic<bool> inside{false}, release{false};
};

// The tick counts the clock before it moves the tick's bytes. Read halfway,
// the clock would already say the next step while the queue still holds
// the step's bytes: a filler worked out from the two would put the command
// a whole step early. The program's readings wait the tick out.
TEST(TickConcurrency, TheClockAndTheQueueAreReadAsTheyStandBetweenTicks) {
  auto block = std::make_unique<TimerBlock>();
  block->CardPort = Base;
  block->ClockOn = 1;
  block->Counter = 1000;
  const std::vector<std::uint8_t> bytes(20, 'A');
  QueueBytes(*block, bytes.data(), bytes.size());
  HoldingCard card;
  std::thread ticker([&] { Tick(*block, card); });
  while (!card.inside.load()) std::this_thread::yield();
  std::atomic<int> counter{0}, queued{0};
  std::thread reader([&] {
    counter = CounterBetweenTicks(*block);
    queued = TransmitCountBetweenTicks(*block);
  });
  std::this_thread::sleep_for(std::chrono::microseconds(500));
  card.release = true;
  reader.join();
  ticker.join();
  EXPECT_EQ(counter.load(), 1001);
  EXPECT_EQ(queued.load(), 11) << "the queue as the tick left it, not as it was when the clock moved";
}

}  // namespace
}  // namespace lumora::lmrtime
