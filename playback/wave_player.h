// The wave player: plays the show's sound track through one WaveOutput in
// buffers of 8820 bytes (50 ms), ten of them in flight. Every buffer is
// filled from the file on the main thread and handed to the buffer-filled
// handler before it goes to the output, so the handler may change the
// samples (the data track goes in there).
//
// The outputs report room from their own threads; the player asks its
// owner to bring the refill back to the main thread (the Post function:
// Qt's queued call in the program, a plain call where everything runs on
// one thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/wave_output.h"
#include "playback/wave_file.h"

namespace lumora {

class WavePlayer {
 public:
  // data: the whole buffer; filled: the bytes read into it (8820, less at
  // the end of the file).
  using BufferFilled = std::function<void(std::span<std::uint8_t> data, std::size_t filled)>;
  using Post = std::function<void(std::function<void()>)>;
  using Failed = std::function<void(const WaveOutputFailure&)>;

  // post: how the output's threads hand work to the player's thread.
  // onFailed: an output that fails while playing (the start's failure is
  // Start's result); may be empty.
  explicit WavePlayer(Post post, Failed onFailed = {});
  ~WavePlayer();
  WavePlayer(const WavePlayer&) = delete;
  WavePlayer& operator=(const WavePlayer&) = delete;

  void SetOnBufferFilled(BufferFilled handler) { onBufferFilled_ = std::move(handler); }

  bool OpenFile(const std::string& path, std::string& reason);
  void CloseFile();
  WaveFile& File() { return file_; }

  // The read position, which leads the sound by what is queued (up to
  // 500 ms). Inside the buffer-filled handler it is the position just after
  // the buffer being handed over, also when a block of several buffers was
  // read at once.
  std::int64_t PositionMs() const;
  bool SetPositionMs(std::int64_t ms);
  // The position being heard (ms into the file) at a CLOCK_MONOTONIC moment
  // (µs), as the output reports what it has played; nullopt while nothing
  // sounds or when the output cannot tell.
  struct HeardPosition {
    double Ms = 0;
    std::int64_t AtUs = 0;
  };
  std::optional<HeardPosition> Heard() const;

  // Opens the output, fills and queues all ten buffers, and lets it play.
  // On failure the output is closed again and nothing plays.
  bool Start(std::unique_ptr<WaveOutput> output, WaveOutputFailure& failure);
  // At once: the output drops what waits and is closed.
  void Stop();
  bool Playing() const { return output_ != nullptr; }
  // The file's end was read and the output has played everything out.
  bool Ended();
  SinkReport Sink() const { return output_ ? output_->Sink() : SinkReport{}; }

  // Refills what the output has room for (main thread). The program calls
  // it through Post; a caller that drives the player by itself may call it.
  void Service();
  // Drives an output that never waits (a file) to the end of the file and
  // closes it, in blocks of the output's BlockBuffers(); every buffer of a
  // block goes through the buffer-filled handler as in play. False when
  // writing failed.
  // progress, when given, hears the read position after every buffer.
  bool RunToEnd(WaveOutputFailure& failure, const std::function<void(std::int64_t ms)>& progress = {});

 private:
  // Reads up to count buffers in one go, hands each to the handler and
  // queues them together.
  bool FillBuffers(std::size_t count, WaveOutputFailure& failure);
  bool FillOne(WaveOutputFailure& failure) { return FillBuffers(1, failure); }
  void Fail(const WaveOutputFailure& failure);

  Post post_;
  BufferFilled onBufferFilled_;
  Failed onFailed_;
  WaveFile file_;
  std::unique_ptr<WaveOutput> output_;
  std::vector<std::uint8_t> buffer_;
  // Sample frames handed to the handler so far, from the file's start: the
  // read position as the handler and the clock see it.
  std::int64_t handedFrames_ = 0;
  std::int64_t startFrames_ = 0;  // the file's position where the output began
  bool atEnd_ = false;
  bool finished_ = false;
  // True while the player fills buffers. An output that reports room from
  // inside Queue (a file) with a Post that runs at once would otherwise
  // nest one refill in the other for every buffer of the file, until the
  // stack runs out; the filling loop already goes on while there is room.
  bool filling_ = false;
  // One refill waits on the main thread at most; shared with the posted
  // call so that a call arriving after the player is gone does nothing.
  struct Pending {
    std::atomic<bool> queued{false};
    std::atomic<bool> alive{true};
  };
  std::shared_ptr<Pending> pending_;
};

}  // namespace lumora
