// A sound file as an input: blocks of 10 ms, each handed over once its
// last sample "has come in" by the clock, so that whatever follows it sees
// the file as it would a live signal. After the end, silence.
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/audio_capture.h"

namespace lumora {
namespace {

// The timeline is kept as a start time plus a count of samples handed out. The count goes on
// growing after the file ends, so silent blocks keep the same pace and stamps.
class FileCapture final : public AudioCapture {
 public:
  explicit FileCapture(std::string path) : path_(std::move(path)) {}
  ~FileCapture() override { Close(); }

  bool Open(CaptureFailure& failure) override {
    SF_INFO info{};
    file_ = sf_open(path_.c_str(), SFM_READ, &info);
    if (!file_) {
      // With no handle to ask, sf_strerror(nullptr) gives the reason the last open failed.
      failure = {CaptureError::DeviceMissing, path_ + ": " + sf_strerror(nullptr)};
      return false;
    }
    rate_ = info.samplerate;
    channels_ = std::max(1, info.channels);
    // 48000 Hz gives 480 samples, 44100 gives 441. The lower bound of 1 matters for rates under
    // 100, where a block of 0 would never move the position on.
    block_ = std::max<std::int64_t>(1, info.samplerate / 100);
    start_ = MonotonicUs();
    read_ = 0;
    return true;
  }
  double Rate() const override { return rate_; }
  std::int64_t LatencyUs() const override { return 0; }

  bool Read(CaptureBlock& block, int timeout_ms, CaptureFailure& failure) override {
    block.Samples.clear();
    if (!file_ && rate_ == 0) {
      failure = {CaptureError::ReadFailed, "not open"};
      return false;
    }
    // Both times are worked out from the total count, so rounding does not add up from block to
    // block. With 480 samples already read at 48000 Hz, first is start_ + 10000 and due is start_
    // + 20000.
    const std::int64_t first = start_ + read_ * 1000000 / rate_;
    const std::int64_t due = start_ + (read_ + block_) * 1000000 / rate_;
    const std::int64_t now = MonotonicUs();
    // The position stays put here, so the next call tries the same block again.
    if (due - now > static_cast<std::int64_t>(timeout_ms) * 1000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
      return true;
    }
    if (due > now) std::this_thread::sleep_for(std::chrono::microseconds(due - now));
    std::vector<float> frames(static_cast<std::size_t>(block_ * channels_), 0.0f);
    sf_count_t got = 0;
    if (file_) {
      got = sf_readf_float(file_, frames.data(), block_);
      // A short read means the end of the file. The handle goes now, and later calls skip the read
      // and leave got at 0.
      if (got < block_) {
        sf_close(file_);
        file_ = nullptr;
      }
    }
    // Blocks keep their full length: if 100 of 480 frames were read, the other 380 samples stay
    // zero.
    block.Samples.resize(static_cast<std::size_t>(block_), 0.0f);
    for (sf_count_t i = 0; i < got; ++i) block.Samples[static_cast<std::size_t>(i)] = frames[i * channels_];
    block.FirstSampleUs = first;
    read_ += block_;
    return true;
  }

  void Close() override {
    if (file_) sf_close(file_);
    file_ = nullptr;
  }

 private:
  std::string path_;
  SNDFILE* file_ = nullptr;
  int rate_ = 0;
  int channels_ = 1;
  std::int64_t block_ = 480;
  std::int64_t start_ = 0;
  std::int64_t read_ = 0;
};

}  // namespace

std::unique_ptr<AudioCapture> MakeFileCapture(std::string path) { return std::make_unique<FileCapture>(std::move(path)); }

}  // namespace lumora
