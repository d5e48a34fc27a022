// The file output: what would be played, at the speed of the disk. Used by
// lmrtool render and by anyone who wants to check a show without a sound
// card. The file is written beside its final name and renamed into place
// only when the end was reached, so a failed or stopped render leaves no
// half file behind. The writing runs on a thread of its own, one block
// behind: while libsndfile and the kernel take one block, the player reads
// the next and puts the data track into it, so a render takes little more
// than the longer of the two. Told how much is to come, it takes the room
// for all of it on the disk before the first big write.
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "base/durable_file.h"
#include "platform/wave_output.h"

namespace lumora {
namespace {

bool EndsWithFlac(const std::string& path) {
  if (path.size() < 5) return false;
  std::string ext = path.substr(path.size() - 5);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".flac";
}

class FileWaveOutput final : public WaveOutput {
 public:
  // Buffers per read and write when rendering: 48 of them (423 KB, 2.4 s of
  // sound) stay in a core's cache between the read, the data track and the
  // write, with one read and one write for all of them.
  static constexpr std::size_t BlockBufferCount = 48;

  explicit FileWaveOutput(std::string path) : path_(std::move(path)) {}
  ~FileWaveOutput() override {
    WaveOutputFailure ignored;
    Discard();
  }

  bool Open(RoomCallback onRoom, WaveOutputFailure& failure) override {
    Discard();
    onRoom_ = std::move(onRoom);
    // Named as the saves name theirs, so that what a killed render left
    // is removed by the next render of the same file.
    std::string reason;
    const int fd = CreateTemporaryBeside(path_, temp_, &reason);
    if (fd < 0) {
      temp_.clear();
      failure = {WaveOutputError::WriteFailed, path_ + ": " + reason};
      return false;
    }
    // The finished file gets the mode of the one it replaces, or that of
    // any new file (as cp leaves its copy).
    struct stat old {};
    mode_t mode;
    if (::stat(path_.c_str(), &old) == 0) {
      mode = old.st_mode & 07777;
    } else {
      mode = ::umask(0);
      ::umask(mode);
      mode = 0666 & ~mode;
    }
    ::fchmod(fd, mode);
    SF_INFO info{};
    info.samplerate = WaveRate;
    info.channels = 2;
    flac_ = EndsWithFlac(path_);
    info.format = flac_ ? (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // The descriptor stays ours: libsndfile writes the header at sf_close,
    // and a replacing Close waits for that too to be on the disk.
    fd_ = fd;
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!file_) {
      failure = {WaveOutputError::WriteFailed, path_ + ": " + sf_strerror(nullptr)};
      Discard();
      return false;
    }
    finished_ = false;
    writeError_.clear();
    hasPending_ = false;
    closing_ = false;
    queuedBytes_ = 0;
    expectedBytes_ = 0;
    writer_ = std::thread([this] { Write(); });
    return true;
  }

  std::size_t Room() override { return file_ ? WaveBufferCount : 0; }
  std::size_t BlockBuffers() const override { return BlockBufferCount; }

  // A WAV file's data are the bytes as given; how much room a FLAC file
  // takes is known only once it is written.
  void WillTake(std::uint64_t bytes) override {
    if (!file_ || flac_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    expectedBytes_ = queuedBytes_ + bytes;
  }

  bool QueueBlock(std::vector<std::uint8_t>& block, std::size_t bytes, WaveOutputFailure& failure) override {
    if (!file_) {
      failure = {WaveOutputError::WriteFailed, path_};
      return false;
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Play's start hands over ten single buffers in a row: while the
      // writer has not yet taken the block before, a short one joins it
      // instead of waiting for the writer's thread to wake, ten times.
      if (hasPending_ && writeError_.empty() && pendingBytes_ + bytes <= BlockBufferCount * WaveBufferBytes) {
        if (pending_.size() < pendingBytes_ + bytes) {
          // Room for the whole start at once, not grown step by step.
          pending_.resize(std::max(pendingBytes_ + bytes, WaveBufferCount * WaveBufferBytes));
        }
        std::memcpy(pending_.data() + pendingBytes_, block.data(), bytes);
        pendingBytes_ += bytes;
        queuedBytes_ += bytes;
        lock.unlock();
        if (onRoom_) onRoom_();
        return true;
      }
      // Waits for the writer to take the block before, then leaves it this
      // one and hands back the vector the writer is done with.
      taken_.wait(lock, [this] { return !hasPending_ || !writeError_.empty(); });
      if (!writeError_.empty()) {
        failure = {WaveOutputError::WriteFailed, path_ + ": " + writeError_};
        return false;
      }
      pending_.swap(block);
      pendingBytes_ = bytes;
      hasPending_ = true;
      queuedBytes_ += bytes;
    }
    given_.notify_one();
    // Taken at once: there is room again.
    if (onRoom_) onRoom_();
    return true;
  }

  void Finish() override { finished_ = true; }
  bool Drained() override { return finished_; }
  // A file that reached its end is whole and is kept; one stopped before
  // is removed at Close.
  void Stop() override {}

  bool Close(WaveOutputFailure& failure) override {
    if (!file_) return true;
    const bool keep = finished_;
    JoinWriter();
    if (!writeError_.empty() && keep) {
      failure = {WaveOutputError::WriteFailed, path_ + ": " + writeError_};
      Discard();
      return false;
    }
    const bool closed = sf_close(file_) == 0;
    file_ = nullptr;
    if (!keep) {
      Discard();
      return true;
    }
    // An existing file of that name is replaced only once the new one,
    // header and all, is on the disk, so that a crash just after the rename
    // cannot leave it neither old nor new. A new name has nothing to lose:
    // it is renamed into place without waiting for the disk, as cp leaves
    // its copy.
    std::error_code ec;
    const bool replacing = std::filesystem::exists(path_, ec);
    int error = closed ? 0 : EIO;
    if (error == 0 && replacing && ::fsync(fd_) != 0) error = errno;
    if (::close(fd_) != 0 && error == 0) error = errno;
    fd_ = -1;
    if (error == 0 && std::rename(temp_.c_str(), path_.c_str()) != 0) error = errno;
    if (error != 0) {
      failure = {WaveOutputError::WriteFailed, path_ + ": " + std::strerror(error)};
      Discard();
      return false;
    }
    temp_.clear();
    return true;
  }

 private:
  // The writer thread: takes each block the player queued and hands it to
  // libsndfile, until Close; the first failure ends it and is kept for the
  // next Queue or Close to report.
  void Write() {
    std::vector<std::uint8_t> block;
    std::uint64_t written = 0;  // sound bytes handed to libsndfile
    bool roomTaken = false;
    for (;;) {
      std::size_t bytes = 0;
      std::uint64_t expected = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        given_.wait(lock, [this] { return hasPending_ || closing_; });
        if (!hasPending_) return;
        block.swap(pending_);
        bytes = pendingBytes_;
        hasPending_ = false;
        expected = expectedBytes_;
      }
      taken_.notify_one();
      if (!roomTaken && expected > written) {
        TakeRoom(expected - written);
        roomTaken = true;
      }
      std::string error;
      if (!WriteBlock(std::span<const std::uint8_t>(block.data(), bytes), error)) {
        std::lock_guard<std::mutex> lock(mutex_);
        writeError_ = error;
        taken_.notify_one();
        return;
      }
      written += bytes;
    }
  }

  // Reserves the disk blocks for the next `bytes` at the writing position,
  // leaving the file's length to the writes: the file system then allocates
  // them as one run instead of reserving them page by page as they are
  // written. Only a hint: where it cannot be done the writes go as before,
  // and a disk too full for them fails the write itself.
  void TakeRoom(std::uint64_t bytes) {
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at >= 0) ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, at, static_cast<off_t>(bytes));
  }

  // The bytes are little-endian samples. On a little-endian host they are
  // handed to libsndfile as they are; elsewhere they are put together
  // explicitly, so that the file does not depend on the host's byte order.
  bool WriteBlock(std::span<const std::uint8_t> bytes, std::string& error) {
    const std::size_t count = bytes.size() / 2;
    const short* samples = reinterpret_cast<const short*>(bytes.data());
    if constexpr (std::endian::native != std::endian::little) {
      samples_.resize(count);
      for (std::size_t i = 0; i < count; ++i) {
        samples_[i] = static_cast<short>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
      }
      samples = samples_.data();
    }
    const sf_count_t frames = static_cast<sf_count_t>(count / 2);
    if (sf_writef_short(file_, samples, frames) != frames) {
      error = sf_strerror(file_);
      return false;
    }
    return true;
  }

  // Lets the writer write what is still queued and end.
  void JoinWriter() {
    if (!writer_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    given_.notify_one();
    writer_.join();
  }

  void Discard() {
    JoinWriter();
    if (file_) sf_close(file_);
    file_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) std::remove(temp_.c_str());
    temp_.clear();
  }

  std::string path_;
  std::string temp_;
  SNDFILE* file_ = nullptr;
  int fd_ = -1;
  bool finished_ = false;
  bool flac_ = false;
  std::vector<short> samples_;  // the writer's, on a big-endian host
  RoomCallback onRoom_;

  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable given_;  // a block for the writer, or Close
  std::condition_variable taken_;  // the writer took the block, or failed
  std::vector<std::uint8_t> pending_;
  std::size_t pendingBytes_ = 0;  // of pending_, which may be longer
  bool hasPending_ = false;
  bool closing_ = false;
  std::uint64_t queuedBytes_ = 0;    // sound bytes queued since Open
  std::uint64_t expectedBytes_ = 0;  // sound bytes there will be in all, 0 while unknown
  std::string writeError_;  // set by the writer, read under mutex_ or after the join
};

}  // namespace

std::unique_ptr<WaveOutput> MakeFileWaveOutput(std::string path) {
  return std::make_unique<FileWaveOutput>(std::move(path));
}

}  // namespace lumora
