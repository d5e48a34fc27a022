// The show's sound track: any bytes as a wave file (or any container
// libsndfile reads) are refused with a reason or read without harm, in
// whole sample frames, from the start and after a seek.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "playback/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reader opens files by name: the bytes go into a file in memory.
  const int fd = memfd_create("wave", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  lumora::WaveFile wave;
  std::string reason;
  if (!wave.Open("/proc/self/fd/" + std::to_string(fd), reason)) {
    if (reason.empty()) std::abort();
    close(fd);
    return 0;
  }
  const lumora::WaveFileFormat format = wave.Format();
  for (lumora::UiLanguage lang : {lumora::UiLanguage::German, lumora::UiLanguage::English, lumora::UiLanguage::Dutch})
    if (lumora::DescribeWaveFormat(lang, format).empty()) std::abort();
  (void)format.Playable();
  // 50 ms buffers, a few of them, as the player reads them.
  std::vector<std::uint8_t> buffer(8820);
  const std::size_t frameBytes = 2 * static_cast<std::size_t>(format.Channels > 0 ? format.Channels : 1);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 4; ++i) {
      const std::size_t got = wave.Read(buffer);
      if (got > buffer.size() || got % frameBytes != 0) std::abort();
      if (got < buffer.size()) break;
    }
    wave.SetPositionMs(size % 1000);
  }
  wave.Close();
  close(fd);
  return 0;
}
