// The state the 10 ms tick shares with the library's exports, and the
// operations on it.
//
// Single-writer rules, kept with atomics instead of a lock (the tick must
// never wait):
//   Counter   written by the tick (+1) and by SetCounter; one 32-bit value
//   TickDueNs written only by the tick, inside the odd TickSeq, so that a
//             reader between ticks takes it together with the counter
//   ClockOn, CardPort, Window   written only by the program's thread
//   transmit  TxWrite is advanced only by QueueBytes, TxRead only by the
//             tick; TxCount is raised by one and lowered by the other. The
//             three live in one 64-bit word changed by compare-and-swap, so
//             every change, and the reset of FlushTransmit, is one
//             indivisible step for the tick. The word also counts the
//             flushes, so that a flush and a refill never look like no
//             change to a tick that read a byte in between.
//   receive   RxWrite is advanced only by the tick, RxRead only by
//             TakeReceived; RxCount is one atomic read-modify-write each.
//   Wakes     raised by every change that may give an idle tick thread
//             work again (SetCardPort, SetClockOn, QueueBytes), and by
//             the thread's stop; the idle thread sleeps on it.
// A writer stores the byte before it publishes the index or count.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/portio.h"

namespace lumora::lmrtime {

inline constexpr std::uint16_t TxRingSize = 4004;
inline constexpr int PollsPerTick = 9;
// Status port bit that is clear while a received byte waits at the data port.
inline constexpr std::uint8_t NoByteWaiting = 0x20;
// The receive count is 8 bits wide: at most this many bytes can wait.
inline constexpr std::uint8_t RxCapacity = 255;

// The tick must never wait: what it shares with the exports is only ever
// a lock-free atomic, never one the compiler backs with a hidden lock.
static_assert(std::atomic<std::uint64_t>::is_always_lock_free && std::atomic<std::int64_t>::is_always_lock_free &&
              std::atomic<std::int32_t>::is_always_lock_free &&
              std::atomic<std::uint16_t>::is_always_lock_free && std::atomic<std::uint8_t>::is_always_lock_free);

struct TimerBlock {
  // Odd while a tick is under way. The tick counts the clock before it
  // polls, so a reader in between would see the new count with the old
  // queue; the program's readers wait the tick out (see BetweenTicks).
  std::atomic<std::uint32_t> TickSeq{0};
  std::atomic<std::uint16_t> Window{0};
  std::atomic<std::int32_t> Counter{0};
  // The CLOCK_MONOTONIC time in nanoseconds at which the last tick was
  // due (its deadline, not its wake-up); 0 before the first.
  std::atomic<std::int64_t> TickDueNs{0};
  std::atomic<std::uint8_t> ClockOn{0};
  std::atomic<std::uint16_t> CardPort{0};
  // TxRead (bits 0..15), TxWrite (16..31), TxCount (32..47), and the
  // number of flushes, wrapping (48..63).
  std::atomic<std::uint64_t> TxState{0};
  std::atomic<std::uint8_t> TxRing[TxRingSize] = {};
  std::atomic<std::uint8_t> RxRead{0};
  std::atomic<std::uint8_t> RxWrite{0};
  std::atomic<std::uint8_t> RxCount{0};
  std::uint8_t RxRing[256] = {};
  std::atomic<std::uint32_t> Wakes{0};
};

struct TxIndices {
  std::uint16_t read;
  std::uint16_t write;
  std::uint16_t count;
};
TxIndices TransmitIndices(const TimerBlock& block);

// One tick: with a card port set, count the clock when it is on and poll
// the card nine times, each poll sending the next queued byte (a zero byte
// only uses up its slot) and taking one received byte when the card has
// one. Without a card port nothing moves. Bounded work, no lock, no
// allocation. due_ns: the tick's deadline on CLOCK_MONOTONIC, kept in the
// block; a tick driven by hand without one leaves the last one there.
void Tick(TimerBlock& block, PortBus& bus);
void Tick(TimerBlock& block, PortBus& bus, std::int64_t due_ns);

// The clock's counter and the transmit count as they stand between two
// ticks, never halfway through one: a tick under way is waited out, for at
// most TickWaitLimitUs (a tick held up longer, by a card that does not
// answer, is not waited for).
inline constexpr std::int64_t TickWaitLimitUs = 5000;
std::int32_t CounterBetweenTicks(const TimerBlock& block);
// The counter and the deadline of the tick that last ran, as one pair
// between two ticks: while the clock runs the counter reaches
// Counter + n at TickDueNs + n × 10 ms.
struct CounterAtTick {
  std::int32_t Counter;
  std::int64_t TickDueNs;
};
CounterAtTick CounterAndTickBetweenTicks(const TimerBlock& block);
std::uint16_t TransmitCountBetweenTicks(const TimerBlock& block);

// Whether a tick would do anything: with a card port set, count a running
// clock, move queued bytes, or look for received ones. On an empty bus
// (nothing can arrive, see PortBus::Empty) only the clock and the queue
// need it. While none is needed the tick thread sleeps.
bool TickNeeded(const TimerBlock& block, bool empty_bus);
// Wakes a tick thread that sleeps because no tick was needed.
void WakeTicks(TimerBlock& block);

// The card port and the clock switch, set so that a sleeping tick thread
// takes them up at once.
void SetCardPort(TimerBlock& block, std::uint16_t port);
void SetClockOn(TimerBlock& block, std::uint8_t on);

// Queues bytes for the card. Bytes beyond the ring's free room are dropped
// instead of overwriting bytes not yet sent.
void QueueBytes(TimerBlock& block, const std::uint8_t* data, std::size_t length);
std::uint16_t TransmitCount(const TimerBlock& block);
void FlushTransmit(TimerBlock& block);

std::uint8_t ReceiveCount(const TimerBlock& block);
// The oldest received byte; 0, changing nothing, when none waits.
std::uint8_t TakeReceived(TimerBlock& block);

}  // namespace lumora::lmrtime
