// A bounded queue of bytes that any thread may push to and pop from without
// a lock (one sequence number per slot, after Dmitry Vyukov's bounded
// queue). The simulated card uses it between the threads that touch its
// ports and its own thread. Nothing is allocated after construction.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace lumora {

class ByteQueue {
 public:
  // capacity must be a power of two.
  explicit ByteQueue(std::size_t capacity) : mask_(capacity - 1), slots_(std::make_unique<Slot[]>(capacity)) {
    for (std::size_t i = 0; i < capacity; ++i) slots_[i].sequence.store(i, std::memory_order_relaxed);
  }

  bool Push(std::uint8_t value) {
    std::size_t pos = tail_.load(std::memory_order_relaxed);
    for (;;) {
      Slot& slot = slots_[pos & mask_];
      const std::size_t seq = slot.sequence.load(std::memory_order_acquire);
      const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
      if (diff == 0) {
        if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          slot.value = value;
          slot.sequence.store(pos + 1, std::memory_order_release);
          return true;
        }
      } else if (diff < 0) {
        return false;  // full
      } else {
        pos = tail_.load(std::memory_order_relaxed);
      }
    }
  }

  bool Pop(std::uint8_t& value) {
    std::size_t pos = head_.load(std::memory_order_relaxed);
    for (;;) {
      Slot& slot = slots_[pos & mask_];
      const std::size_t seq = slot.sequence.load(std::memory_order_acquire);
      const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos + 1);
      if (diff == 0) {
        if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          value = slot.value;
          slot.sequence.store(pos + mask_ + 1, std::memory_order_release);
          return true;
        }
      } else if (diff < 0) {
        return false;  // empty
      } else {
        pos = head_.load(std::memory_order_relaxed);
      }
    }
  }

  // Both are snapshots: another thread may change the answer at once.
  bool Empty() const {
    const std::size_t pos = head_.load(std::memory_order_acquire);
    return slots_[pos & mask_].sequence.load(std::memory_order_acquire) != pos + 1;
  }
  bool Full() const {
    const std::size_t pos = tail_.load(std::memory_order_acquire);
    return slots_[pos & mask_].sequence.load(std::memory_order_acquire) != pos;
  }

  void Clear() {
    std::uint8_t dropped;
    while (Pop(dropped)) {
    }
  }

 private:
  struct Slot {
    std::atomic<std::size_t> sequence{0};
    std::uint8_t value = 0;
  };
  const std::size_t mask_;
  std::unique_ptr<Slot[]> slots_;
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
};

}  // namespace lumora
