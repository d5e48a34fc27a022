#include "lmrtime/timer_block.h"

#include <time.h>

namespace lumora::lmrtime {
namespace {

constexpr std::uint64_t Pack(std::uint16_t read, std::uint16_t write, std::uint16_t count, std::uint16_t flushes) {
  return static_cast<std::uint64_t>(read) | static_cast<std::uint64_t>(write) << 16 |
         static_cast<std::uint64_t>(count) << 32 | static_cast<std::uint64_t>(flushes) << 48;
}
constexpr TxIndices Unpack(std::uint64_t s) {
  return {static_cast<std::uint16_t>(s), static_cast<std::uint16_t>(s >> 16), static_cast<std::uint16_t>(s >> 32)};
}
constexpr std::uint16_t Flushes(std::uint64_t s) { return static_cast<std::uint16_t>(s >> 48); }
constexpr std::uint16_t Advance(std::uint16_t index) {
  return index < TxRingSize - 1 ? static_cast<std::uint16_t>(index + 1) : 0;
}

// Takes the next queued byte off the ring; false when the ring is empty.
// The byte is read before the new state is published, and only a
// successful swap counts, so a flush in between is never undone. A flush
// and a refill can leave the indices and the count as they were; the
// flush count in the same word still tells them apart, so a byte of the
// flushed fill is never sent in place of the new one.
bool TakeTransmitByte(TimerBlock& block, std::uint8_t* byte) {
  std::uint64_t s = block.TxState.load(std::memory_order_acquire);
  for (;;) {
    const TxIndices tx = Unpack(s);
    if (tx.count == 0) return false;
    const std::uint8_t b = block.TxRing[tx.read].load(std::memory_order_relaxed);
    const std::uint64_t next = Pack(Advance(tx.read), tx.write, static_cast<std::uint16_t>(tx.count - 1), Flushes(s));
    if (block.TxState.compare_exchange_weak(s, next, std::memory_order_acq_rel, std::memory_order_acquire)) {
      *byte = b;
      return true;
    }
  }
}

}  // namespace

TxIndices TransmitIndices(const TimerBlock& block) { return Unpack(block.TxState.load(std::memory_order_acquire)); }

namespace {

void RunTick(TimerBlock& block, PortBus& bus, const std::int64_t* due_ns) {
  const std::uint16_t port = block.CardPort.load(std::memory_order_relaxed);
  if (port == 0) {
    // The counter stands still without a port, so the deadline pairs with
    // it whenever it is read.
    if (due_ns != nullptr) block.TickDueNs.store(*due_ns, std::memory_order_seq_cst);
    return;
  }
  block.TickSeq.fetch_add(1, std::memory_order_seq_cst);
  if (due_ns != nullptr) block.TickDueNs.store(*due_ns, std::memory_order_seq_cst);
  if (block.ClockOn.load(std::memory_order_relaxed) != 0) block.Counter.fetch_add(1, std::memory_order_seq_cst);
  const auto status = static_cast<std::uint16_t>(port + 1);
  for (int poll = 0; poll < PollsPerTick; ++poll) {
    std::uint8_t b = 0;
    if (TakeTransmitByte(block, &b) && b != 0) bus.Out(port, b);
    // A full receive ring leaves the byte waiting in the card rather than
    // letting the 8-bit count wrap and lose everything queued.
    if (block.RxCount.load(std::memory_order_acquire) < RxCapacity && (bus.In(status) & NoByteWaiting) == 0) {
      const std::uint8_t w = block.RxWrite.load(std::memory_order_relaxed);
      block.RxRing[w] = bus.In(port);
      block.RxWrite.store(static_cast<std::uint8_t>(w + 1), std::memory_order_relaxed);
      block.RxCount.fetch_add(1, std::memory_order_release);
    }
  }
  block.TickSeq.fetch_add(1, std::memory_order_seq_cst);
}

}  // namespace

void Tick(TimerBlock& block, PortBus& bus) { RunTick(block, bus, nullptr); }

void Tick(TimerBlock& block, PortBus& bus, std::int64_t due_ns) { RunTick(block, bus, &due_ns); }

namespace {

std::int64_t NowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1'000'000 + ts.tv_nsec / 1000;
}

// read() as it stands while no tick is under way: a reading a tick began
// or ended around is taken again.
template <typename Read>
auto BetweenTicks(const TimerBlock& block, Read read) {
  std::int64_t until = 0;
  for (;;) {
    const std::uint32_t before = block.TickSeq.load(std::memory_order_seq_cst);
    if ((before & 1u) == 0) {
      const auto value = read();
      if (block.TickSeq.load(std::memory_order_seq_cst) == before) return value;
    }
    const std::int64_t now = NowUs();
    if (until == 0) until = now + TickWaitLimitUs;
    if (now > until) return read();
  }
}

}  // namespace

std::int32_t CounterBetweenTicks(const TimerBlock& block) {
  return BetweenTicks(block, [&] { return block.Counter.load(std::memory_order_seq_cst); });
}

CounterAtTick CounterAndTickBetweenTicks(const TimerBlock& block) {
  return BetweenTicks(block, [&] {
    return CounterAtTick{block.Counter.load(std::memory_order_seq_cst), block.TickDueNs.load(std::memory_order_seq_cst)};
  });
}

std::uint16_t TransmitCountBetweenTicks(const TimerBlock& block) {
  return BetweenTicks(block, [&] { return TransmitCount(block); });
}

void QueueBytes(TimerBlock& block, const std::uint8_t* data, std::size_t length) {
  if (length == 0) return;
  std::uint64_t s = block.TxState.load(std::memory_order_acquire);
  const TxIndices tx = Unpack(s);
  // The tick only lowers the count, so the room seen here can only grow.
  const std::size_t room = tx.count < TxRingSize ? TxRingSize - tx.count : 0;
  const auto n = static_cast<std::uint16_t>(length < room ? length : room);
  if (n == 0) return;
  std::uint16_t w = tx.write;
  for (std::uint16_t i = 0; i < n; ++i) {
    block.TxRing[w].store(data[i], std::memory_order_relaxed);
    w = Advance(w);
  }
  for (;;) {
    const TxIndices now = Unpack(s);
    const std::uint64_t next = Pack(now.read, w, static_cast<std::uint16_t>(now.count + n), Flushes(s));
    if (block.TxState.compare_exchange_weak(s, next, std::memory_order_acq_rel, std::memory_order_acquire)) break;
  }
  WakeTicks(block);
}

bool TickNeeded(const TimerBlock& block, bool empty_bus) {
  if (block.CardPort.load(std::memory_order_seq_cst) == 0) return false;
  if (!empty_bus) return true;
  return block.ClockOn.load(std::memory_order_seq_cst) != 0 || TransmitCount(block) != 0;
}

// Only a thread that waits costs a system call here: notify looks at the
// waiter count first.
void WakeTicks(TimerBlock& block) {
  block.Wakes.fetch_add(1, std::memory_order_seq_cst);
  block.Wakes.notify_all();
}

void SetCardPort(TimerBlock& block, std::uint16_t port) {
  block.CardPort.store(port, std::memory_order_seq_cst);
  WakeTicks(block);
}

void SetClockOn(TimerBlock& block, std::uint8_t on) {
  block.ClockOn.store(on, std::memory_order_seq_cst);
  WakeTicks(block);
}

std::uint16_t TransmitCount(const TimerBlock& block) { return TransmitIndices(block).count; }

void FlushTransmit(TimerBlock& block) {
  // Only the program's thread changes the flush count, and a take by the
  // tick in between is dropped with the rest.
  const std::uint16_t flushes = Flushes(block.TxState.load(std::memory_order_relaxed));
  block.TxState.store(Pack(0, 0, 0, static_cast<std::uint16_t>(flushes + 1)), std::memory_order_release);
}

std::uint8_t ReceiveCount(const TimerBlock& block) { return block.RxCount.load(std::memory_order_acquire); }

std::uint8_t TakeReceived(TimerBlock& block) {
  if (block.RxCount.load(std::memory_order_acquire) == 0) return 0;
  const std::uint8_t r = block.RxRead.load(std::memory_order_relaxed);
  const std::uint8_t b = block.RxRing[r];
  block.RxRead.store(static_cast<std::uint8_t>(r + 1), std::memory_order_relaxed);
  block.RxCount.fetch_sub(1, std::memory_order_release);
  return b;
}

}  // namespace lumora::lmrtime
