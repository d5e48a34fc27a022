/*
 * Keeps one output supplied from the wave file. Start primes it, Service refills it whenever it
 * reports room, and RunToEnd drives it in a loop; all three go through FillBuffers, which reads,
 * lets the handler change the samples and then queues them. atEnd_ records that reading is over
 * and finished_ that the output was told so, which keeps Finish to one call per output.
 */
#include "playback/wave_player.h"

#include <algorithm>

namespace lumora {

WavePlayer::WavePlayer(Post post, Failed onFailed)
    : post_(std::move(post)),
      onFailed_(std::move(onFailed)),
      buffer_(WaveBufferBytes),
      pending_(std::make_shared<Pending>()) {}

WavePlayer::~WavePlayer() {
  pending_->alive = false;
  Stop();
}

bool WavePlayer::OpenFile(const std::string& path, std::string& reason) {
  Stop();
  const bool opened = file_.Open(path, reason);
  handedFrames_ = file_.PositionFrames();
  return opened;
}

void WavePlayer::CloseFile() {
  Stop();
  file_.Close();
  handedFrames_ = 0;
}

std::int64_t WavePlayer::PositionMs() const {
  const int rate = file_.Format().Rate;
  // Multiplied before dividing: one stereo buffer of 2205 frames at 44100 Hz gives 50 ms, where
  // 2205 / 44100 would give 0. A rate of 0 must not reach the division.
  return rate > 0 ? handedFrames_ * 1000 / rate : 0;
}

std::optional<WavePlayer::HeardPosition> WavePlayer::Heard() const {
  const int rate = file_.Format().Rate;
  if (!output_ || rate <= 0) return std::nullopt;
  const std::optional<HeardFrames> heard = output_->Heard();
  if (!heard) return std::nullopt;
  // The output counts from its own start: begun at frame 88200 with 44100 heard, at 44100 Hz, this
  // gives 3000 ms.
  return HeardPosition{static_cast<double>(startFrames_ + heard->Frames) * 1000.0 / rate, heard->AtUs};
}

bool WavePlayer::SetPositionMs(std::int64_t ms) {
  if (!file_.SetPositionMs(ms)) return false;
  handedFrames_ = file_.PositionFrames();
  return true;
}

bool WavePlayer::Start(std::unique_ptr<WaveOutput> output, WaveOutputFailure& failure) {
  Stop();
  if (!file_.IsOpen()) {
    failure = {WaveOutputError::WriteFailed, "no wave file"};
    return false;
  }
  if (!output) {
    failure = {WaveOutputError::BadSetting, ""};
    return false;
  }
  atEnd_ = false;
  finished_ = false;
  // The room callback comes from the output's thread.
  std::weak_ptr<Pending> weak = pending_;
  auto onRoom = [this, weak] {
    auto p = weak.lock();
    if (!p || p->queued.exchange(true)) return;
    post_([this, p] {
      // Cleared before Service runs, so that room reported during the refill posts another call
      // instead of being lost.
      p->queued = false;
      if (p->alive) Service();
    });
  };
  if (!output->Open(onRoom, failure)) {
    WaveOutputFailure ignored;
    output->Close(ignored);
    return false;
  }
  output_ = std::move(output);
  // Noted before the first fill moves handedFrames_ on.
  startFrames_ = handedFrames_;
  filling_ = true;
  // All ten buffers now, however little the device takes at once.
  for (std::size_t n = 0; n < WaveBufferCount && !atEnd_ && output_->Room() > 0; ++n) {
    if (!FillOne(failure)) {
      filling_ = false;
      Stop();
      return false;
    }
  }
  filling_ = false;
  // A file shorter than ten buffers is already read to its end here.
  if (atEnd_ && !finished_) {
    output_->Finish();
    finished_ = true;
  }
  return true;
}

void WavePlayer::Stop() {
  if (!output_) return;
  output_->Stop();
  WaveOutputFailure ignored;
  output_->Close(ignored);
  output_.reset();
}

bool WavePlayer::Ended() { return output_ && finished_ && output_->Drained(); }

void WavePlayer::Service() {
  if (!output_ || filling_) return;
  filling_ = true;
  WaveOutputFailure failure;
  // At most ten at a time, so that an output that never waits (a file)
  // does not hold the main thread; it asks again through its callback.
  for (std::size_t n = 0; n < WaveBufferCount && !atEnd_ && output_ && output_->Room() > 0; ++n) {
    if (!FillOne(failure)) {
      filling_ = false;
      Fail(failure);
      return;
    }
  }
  filling_ = false;
  if (output_ && atEnd_ && !finished_) {
    output_->Finish();
    finished_ = true;
  }
}

bool WavePlayer::RunToEnd(WaveOutputFailure& failure, const std::function<void(std::int64_t ms)>& progress) {
  filling_ = true;
  const std::size_t block = output_ ? std::max<std::size_t>(1, output_->BlockBuffers()) : 1;
  if (output_) {
    // Counts only what is still unread; the buffers Start queued are not in it. 44100 stereo
    // frames left are announced as 176400 bytes.
    const std::int64_t left = file_.Format().Frames - file_.PositionFrames();
    const auto frameBytes = 2 * static_cast<std::uint64_t>(std::max(1, file_.Format().Channels));
    if (left > 0) output_->WillTake(static_cast<std::uint64_t>(left) * frameBytes);
  }
  while (output_ && !atEnd_) {
    // Nothing in this loop waits for room, so a full output is an error here and not a reason to
    // try again.
    if (output_->Room() == 0) {
      failure = {WaveOutputError::WriteFailed, "the output does not take more"};
      filling_ = false;
      Stop();
      return false;
    }
    if (!FillBuffers(block, failure)) {
      filling_ = false;
      Stop();
      return false;
    }
    if (progress) progress(PositionMs());
  }
  filling_ = false;
  if (!output_) return false;
  if (!finished_) {
    output_->Finish();
    finished_ = true;
  }
  // Closed without Stop, which would drop queued sound and ignore the result; here a failing Close
  // makes the whole run fail.
  const bool closed = output_->Close(failure);
  output_.reset();
  return closed;
}

bool WavePlayer::FillBuffers(std::size_t count, WaveOutputFailure& failure) {
  const std::size_t want = count * WaveBufferBytes;
  if (buffer_.size() < want) buffer_.resize(want);
  const std::span<std::uint8_t> block(buffer_.data(), want);
  const std::int64_t from = file_.PositionFrames();
  const std::size_t filled = file_.Read(block);
  const std::size_t frameBytes = 2 * static_cast<std::size_t>(std::max(1, file_.Format().Channels));
  // Reading nothing is the end of the file, not a failure; the caller then calls Finish.
  if (filled == 0) {
    atEnd_ = true;
    return true;
  }
  // Each 8820 bytes on their own, as if read one by one: the handler sees
  // the read position just after its buffer.
  for (std::size_t off = 0; off < filled; off += WaveBufferBytes) {
    const std::size_t piece = std::min(WaveBufferBytes, filled - off);
    // With three buffers wanted from frame 0 and 20000 bytes of stereo read, the pieces are 8820,
    // 8820 and 2360 bytes, and the handler sees frames 2205, 4410 and 5000.
    handedFrames_ = from + static_cast<std::int64_t>((off + piece) / frameBytes);
    if (onBufferFilled_) onBufferFilled_(block.subspan(off, WaveBufferBytes), piece);
  }
  handedFrames_ = file_.PositionFrames();
  // The output may take buffer_ over and leave another vector in its place.
  if (!output_->QueueBlock(buffer_, filled, failure)) return false;
  // A short read ends the file at once; a file that fills its last buffer exactly needs one more
  // read, which returns 0.
  if (filled < want) atEnd_ = true;
  return true;
}

void WavePlayer::Fail(const WaveOutputFailure& failure) {
  // Stopped first, so Playing is already false when the owner hears of the failure.
  Stop();
  if (onFailed_) onFailed_(failure);
}

}  // namespace lumora
