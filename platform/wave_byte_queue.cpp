/*
 * Takes in whole buffers and hands them out as a byte stream, cut to whatever size the reader asks
 * for. One mutex guards the blocks and their counters, so pushing and pulling may run on different
 * threads. After Finish, Room stays 0 until Clear reopens the queue.
 */
#include "platform/wave_byte_queue.h"

#include <algorithm>
#include <cstring>

namespace lumora {

std::size_t WaveByteQueue::Room() {
  std::lock_guard lock(mutex_);
  // Push does not check the limit, so counted_ can pass capacity_; the comparison keeps the
  // unsigned subtraction from wrapping.
  return finishing_ || counted_ >= capacity_ ? 0 : capacity_ - counted_;
}

void WaveByteQueue::Push(std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  if (bytes.empty()) return;
  blocks_.push_back({std::vector<std::uint8_t>(bytes.begin(), bytes.end()), 0, true});
  ++counted_;
  available_ += bytes.size();
}

void WaveByteQueue::Finish(std::size_t silenceBytes) {
  std::lock_guard lock(mutex_);
  if (finishing_) return;
  finishing_ = true;
  if (silenceBytes > 0) {
    blocks_.push_back({std::vector<std::uint8_t>(silenceBytes, 0), 0, false});
    available_ += silenceBytes;
  }
}

void WaveByteQueue::Clear() {
  std::lock_guard lock(mutex_);
  blocks_.clear();
  counted_ = 0;
  available_ = 0;
  finishing_ = false;
}

std::size_t WaveByteQueue::Pull(std::span<std::uint8_t> dst) {
  std::size_t copied = 0;
  bool freed = false;
  {
    std::lock_guard lock(mutex_);
    // With two 4-byte blocks queued, a request for 6 bytes empties and drops the first and leaves
    // the second with taken at 2.
    while (copied < dst.size() && !blocks_.empty()) {
      Block& b = blocks_.front();
      const std::size_t n = std::min(dst.size() - copied, b.bytes.size() - b.taken);
      std::memcpy(dst.data() + copied, b.bytes.data() + b.taken, n);
      b.taken += n;
      copied += n;
      if (b.taken == b.bytes.size()) {
        if (b.counts) {
          --counted_;
          freed = true;
        }
        blocks_.pop_front();
      }
    }
    available_ -= copied;
  }
  // Outside the lock: the player may call Room() from the callback.
  if (freed && onRoom_) onRoom_();
  return copied;
}

std::size_t WaveByteQueue::Available() {
  std::lock_guard lock(mutex_);
  return available_;
}

bool WaveByteQueue::Finished() {
  std::lock_guard lock(mutex_);
  return finishing_ && blocks_.empty();
}

}  // namespace lumora
