// The buffers waiting between the player (main thread) and a device or
// server thread that takes bytes in whatever pieces it asks for. A buffer
// counts against the player's ten until its last byte has been taken, then
// the room callback tells the player to refill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace lumora {

class WaveByteQueue {
 public:
  explicit WaveByteQueue(std::size_t capacity) : capacity_(capacity) {}
  void SetRoomCallback(std::function<void()> onRoom) { onRoom_ = std::move(onRoom); }

  // Player side.
  std::size_t Room();
  void Push(std::span<const std::uint8_t> bytes);
  // The end: silence of that many bytes after the last buffer, then nothing.
  void Finish(std::size_t silenceBytes);
  void Clear();

  // Device side: copies up to dst.size() bytes, returns how many.
  std::size_t Pull(std::span<std::uint8_t> dst);
  std::size_t Available();
  bool Finished();  // Finish was called and every byte has been taken

 private:
  struct Block {
    std::vector<std::uint8_t> bytes;
    std::size_t taken = 0;
    bool counts = true;  // a player buffer, not the closing silence
  };
  std::mutex mutex_;
  std::deque<Block> blocks_;
  std::size_t capacity_;
  std::size_t counted_ = 0;
  std::size_t available_ = 0;
  bool finishing_ = false;
  std::function<void()> onRoom_;
};

}  // namespace lumora
