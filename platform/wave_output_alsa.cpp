// An ALSA device, for a show with a real decoder on the line output. The
// device is opened without automatic resampling, channel or format
// conversion: when it cannot take 16-bit stereo 44100 Hz as it is, it is
// refused rather than converted, since a conversion destroys the data track.
#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/alsa_pcm.h"
#include "platform/wave_byte_queue.h"
#include "platform/wave_output.h"

namespace lumora {
namespace {

// Plays queued sound through an ALSA device, with one writer thread between the player and the
// card. Open sets the device up and starts that thread; QueueBlock only pushes bytes into the
// shared queue, and WriteLoop pulls them out and hands them to the device. Atomic flags carry the
// end, a failure or a stop between the threads, while the heard position passes under a mutex.
// Stop joins the writer before the device handle is dropped or closed.
constexpr std::size_t TailBytes = 4 * WaveBufferBytes;  // 200 ms
constexpr snd_pcm_uframes_t PeriodFrames = 1102;        // 25 ms

// ALSA returns errors as negative errno values, hence the sign change: -EBUSY arrives here as
// EBUSY and gives DeviceBusy.
WaveOutputError OpenErrorOf(int err) {
  switch (-err) {
    case EBUSY:
    case EAGAIN: return WaveOutputError::DeviceBusy;
    case ENOENT:
    case ENODEV:
    case ENXIO: return WaveOutputError::DeviceMissing;
    default: return WaveOutputError::DeviceMissing;
  }
}

class AlsaWaveOutput final : public WaveOutput {
 public:
  explicit AlsaWaveOutput(std::string device) : device_(std::move(device)) {}
  ~AlsaWaveOutput() override {
    WaveOutputFailure ignored;
    Close(ignored);
  }

  bool Open(RoomCallback onRoom, WaveOutputFailure& failure) override {
    queue_.Clear();
    queue_.SetRoomCallback(std::move(onRoom));
    drained_ = false;
    std::string error;
    int err = alsa::OpenPcm(pcm_, device_, SND_PCM_STREAM_PLAYBACK,
                            SND_PCM_NO_AUTO_RESAMPLE | SND_PCM_NO_AUTO_CHANNELS | SND_PCM_NO_AUTO_FORMAT, error);
    if (err < 0) {
      failure = {OpenErrorOf(err), error};
      return false;
    }
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    unsigned rate = WaveRate;
    snd_pcm_uframes_t period = PeriodFrames;
    snd_pcm_uframes_t buffer = 4 * PeriodFrames;
    // The chain stops at the first failing call, so err holds that call's code for the message.
    // Rate, format and channels must match exactly; period and buffer size may settle on the
    // nearest the device offers, 4408 frames (about 100 ms) being asked for.
    if ((err = snd_pcm_hw_params_any(pcm_, hw)) < 0 || (err = snd_pcm_hw_params_set_rate_resample(pcm_, hw, 0)) < 0 ||
        (err = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (err = snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16_LE)) < 0 ||
        (err = snd_pcm_hw_params_set_channels(pcm_, hw, 2)) < 0 ||
        (err = snd_pcm_hw_params_set_rate(pcm_, hw, rate, 0)) < 0 ||
        (err = snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, nullptr)) < 0 ||
        (err = snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer)) < 0 ||
        (err = snd_pcm_hw_params(pcm_, hw)) < 0) {
      failure = {WaveOutputError::FormatRefused, alsa::ErrorText(device_, err)};
      snd_pcm_close(pcm_);
      // A null handle makes QueueBlock refuse blocks and keeps Close from closing the device
      // twice.
      pcm_ = nullptr;
      return false;
    }
    written_ = 0;
    {
      std::lock_guard lock(heardMutex_);
      heard_.reset();
    }
    running_ = true;
    writer_ = std::thread([this] { WriteLoop(); });
    return true;
  }

  std::optional<HeardFrames> Heard() override {
    std::lock_guard lock(heardMutex_);
    return heard_;
  }

  std::size_t Room() override { return queue_.Room(); }

  bool QueueBlock(std::vector<std::uint8_t>& block, std::size_t bytes, WaveOutputFailure& failure) override {
    // Writing happens later on the other thread, so a device failure shows up here at a following
    // block, not at the one that met it.
    if (!pcm_ || failed_) {
      failure = {WaveOutputError::WriteFailed, device_};
      return false;
    }
    queue_.Push(std::span<const std::uint8_t>(block.data(), bytes));
    return true;
  }

  void Finish() override { queue_.Finish(TailBytes); }
  bool Drained() override { return drained_; }

  void Stop() override {
    queue_.Clear();
    if (pcm_) {
      // Cleared before the join, or the writer would go on looping; joined before the drop, so
      // that the writer is no longer using the handle.
      running_ = false;
      if (writer_.joinable()) writer_.join();
      snd_pcm_drop(pcm_);
    }
  }

  bool Close(WaveOutputFailure&) override {
    Stop();
    if (pcm_) snd_pcm_close(pcm_);
    pcm_ = nullptr;
    return true;
  }

 private:
  // The device's own thread: blocks in writei, so the device sets the pace.
  void WriteLoop() {
    // One period at 4 bytes a frame (two 16-bit samples): 1102 * 4 = 4408 bytes.
    std::vector<std::uint8_t> chunk(PeriodFrames * 4);
    while (running_) {
      const std::size_t got = queue_.Pull(chunk);
      if (got == 0) {
        if (queue_.Finished()) {
          snd_pcm_drain(pcm_);
          drained_ = true;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      const std::uint8_t* p = chunk.data();
      snd_pcm_uframes_t left = got / 4;
      while (left > 0 && running_) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm_, p, left);
        // A successful recover returns 0, so p and left stay put and the same frames are offered
        // again; an error it cannot mend stays negative and ends the thread.
        if (n < 0) n = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
        if (n < 0) {
          failed_ = true;
          running_ = false;
          return;
        }
        p += 4 * n;
        left -= static_cast<snd_pcm_uframes_t>(n);
        written_ += n;
        // What is written and not yet heard is the device's delay.
        snd_pcm_sframes_t delay = 0;
        // With 4408 frames written and a delay of 3306, frame 1102 is being heard. Until the delay
        // falls below what was written, heard_ keeps its earlier value.
        if (snd_pcm_delay(pcm_, &delay) == 0 && delay >= 0 && delay < written_) {
          std::lock_guard lock(heardMutex_);
          heard_ = HeardFrames{written_ - delay, MonotonicUs()};
        }
      }
    }
  }

  std::string device_;
  snd_pcm_t* pcm_ = nullptr;
  WaveByteQueue queue_{WaveBufferCount};
  std::thread writer_;
  std::atomic<bool> running_{false};
  std::atomic<bool> drained_{false};
  std::atomic<bool> failed_{false};
  std::int64_t written_ = 0;  // frames, on the writer's thread
  std::mutex heardMutex_;
  std::optional<HeardFrames> heard_;
};

}  // namespace

std::unique_ptr<WaveOutput> MakeAlsaWaveOutput(std::string device) {
  return std::make_unique<AlsaWaveOutput>(std::move(device));
}

}  // namespace lumora
