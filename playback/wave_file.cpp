/*
 * Opens a sound file through libsndfile, describes its format and hands out its samples as
 * little-endian bytes. Open checks the descriptor before the library sees it and fills the format
 * on which the position and the reads depend. The position is counted in sample frames, advanced
 * by Read and set by SetPositionMs; milliseconds are worked out from it when asked for. Close
 * brings everything back to the empty state and may be called repeatedly.
 */
#include "playback/wave_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

namespace lumora {

// Major is not looked at, so the container does not matter, only the samples in it.
bool WaveFileFormat::Playable() const { return Subtype == SF_FORMAT_PCM_16 && Channels == 2 && Rate == 44100; }

std::string DescribeWaveFormat(UiLanguage lang, const WaveFileFormat& f) {
  std::string enc;
  switch (f.Subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: enc = PickText(lang, "8-Bit-PCM", "8-bit PCM", "8-bit PCM"); break;
    case SF_FORMAT_PCM_16: enc = PickText(lang, "16-Bit-PCM", "16-bit PCM", "16-bit PCM"); break;
    case SF_FORMAT_PCM_24: enc = PickText(lang, "24-Bit-PCM", "24-bit PCM", "24-bit PCM"); break;
    case SF_FORMAT_PCM_32: enc = PickText(lang, "32-Bit-PCM", "32-bit PCM", "32-bit PCM"); break;
    case SF_FORMAT_FLOAT:
      enc = PickText(lang, "32-Bit-Gleitkomma", "32-bit floating point", "32-bit drijvende komma");
      break;
    case SF_FORMAT_DOUBLE:
      enc = PickText(lang, "64-Bit-Gleitkomma", "64-bit floating point", "64-bit drijvende komma");
      break;
    case SF_FORMAT_ULAW: enc = "µ-law"; break;
    case SF_FORMAT_ALAW: enc = "A-law"; break;
    default: enc = PickText(lang, "komprimiert", "compressed", "gecomprimeerd"); break;
  }
  std::string ch;
  if (f.Channels == 1) {
    ch = "mono";
  } else if (f.Channels == 2) {
    ch = "stereo";
  } else {
    ch = std::to_string(f.Channels) + PickText(lang, " Kanäle", " channels", " kanalen");
  }
  return enc + ", " + ch + ", " + std::to_string(f.Rate) + " Hz";
}

WaveFile::~WaveFile() { Close(); }

bool WaveFile::Open(const std::string& path, std::string& reason) {
  // Closing first means that a failed open leaves the object empty, not on the previous file.
  Close();
  // A name from outside may be a pipe or a device, which a plain open
  // would wait on for good: opened without waiting, and read only when
  // it is a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat st {};
  // The check is made on the open descriptor, so it concerns the very file that will be read. A
  // directory can be opened read-only and is turned away here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = std::strerror(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  SF_INFO info{};
  // SF_FALSE leaves the descriptor to us: sf_close will not close it, so the failure path below
  // and Close do.
  file_ = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
  if (!file_) {
    // With no handle to ask, nullptr fetches the error of the failed open.
    reason = sf_strerror(nullptr);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  format_.Major = info.format & SF_FORMAT_TYPEMASK;
  format_.Subtype = info.format & SF_FORMAT_SUBMASK;
  format_.Channels = info.channels;
  format_.Rate = info.samplerate;
  format_.Frames = info.frames;
  position_ = 0;
  return true;
}

void WaveFile::Close() {
  // The library's handle goes before the descriptor it works on.
  if (file_) sf_close(file_);
  file_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  format_ = {};
  position_ = 0;
}

// At 44100 Hz 2205 frames give 50 ms. The rate is 0 while no file is open, hence the test before
// dividing.
std::int64_t WaveFile::PositionMs() const { return format_.Rate > 0 ? position_ * 1000 / format_.Rate : 0; }

bool WaveFile::SetPositionMs(std::int64_t ms) {
  if (!file_ || ms < 0) return false;
  std::int64_t frame = ms * format_.Rate / 1000;
  // A time past the end lands on the end itself.
  frame = std::min(frame, format_.Frames);
  if (sf_seek(file_, frame, SEEK_SET) < 0) return false;
  // Set only after the seek succeeded, so a refused one leaves the count unchanged.
  position_ = frame;
  return true;
}

std::size_t WaveFile::Read(std::span<std::uint8_t> dst) {
  if (!file_ || format_.Channels <= 0) return 0;
  const int channels = format_.Channels;
  const std::size_t frameBytes = 2 * static_cast<std::size_t>(channels);
  // Rounds down to whole frames: 8820 stereo bytes ask for 2205, and odd bytes at the end of dst
  // stay unfilled.
  const sf_count_t want = static_cast<sf_count_t>(dst.size() / frameBytes);
  sf_count_t got = 0;
  if constexpr (std::endian::native == std::endian::little) {
    got = sf_readf_short(file_, reinterpret_cast<short*>(dst.data()), want);
  } else {
    std::vector<short> samples(static_cast<std::size_t>(want) * channels);
    // On a big-endian machine the samples take a detour and are split by hand, low byte first:
    // 0x1234 becomes 34 12.
    got = sf_readf_short(file_, samples.data(), want);
    for (std::size_t i = 0; i < static_cast<std::size_t>(got) * channels; ++i) {
      const auto v = static_cast<std::uint16_t>(samples[i]);
      dst[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
      dst[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
  }
  if (got < 0) got = 0;
  position_ += got;
  return static_cast<std::size_t>(got) * frameBytes;
}

}  // namespace lumora
