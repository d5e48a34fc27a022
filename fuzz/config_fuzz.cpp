// libFuzzer target for the LUMORA.CFG reader: any bytes give settings in
// their ranges where the reader limits them, the file read from disk gives
// what its bytes give, and writing those settings back reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "show/config.h"

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Settings s;
  const ConfigReadResult r = DecodeConfig(s, data, size);
  if (s.ComPort > 1 || s.VexioAddressIndex > 7 || s.ClockSource > 3) std::abort();
  // The same bytes as the file the program reads (at most its first
  // ConfigFileSize bytes count).
  const int fd = memfd_create("LUMORA.CFG", MFD_CLOEXEC);
  if (fd >= 0) {
    if (size == 0 || write(fd, data, size) == static_cast<ssize_t>(size)) {
      Settings file;
      const ConfigReadResult fr = ReadConfig(file, "/proc/self/fd/" + std::to_string(fd));
      if (!fr.fileFound || fr.headerMatched != r.headerMatched || file.ComPort != s.ComPort ||
          file.VexioActive != s.VexioActive || file.VexioAddressIndex != s.VexioAddressIndex ||
          file.ClockSource != s.ClockSource || file.TcTolerance != s.TcTolerance || file.Autoplay != s.Autoplay) {
        std::abort();
      }
    }
    close(fd);
  }
  if (!r.headerMatched) return 0;
  s.VexioChosen = s.VexioActive;
  const auto bytes = EncodeConfig(s, size % 9);
  Settings back;
  DecodeConfig(back, bytes.data(), bytes.size());
  if (back.TimeFormatSeconds != s.TimeFormatSeconds || back.ComPort != s.ComPort || back.VexioActive != s.VexioActive ||
      back.VexioAddressIndex != s.VexioAddressIndex || back.Spare != s.Spare || back.TimecodeInput != s.TimecodeInput ||
      back.TcTolerance != s.TcTolerance || back.Autoplay != s.Autoplay || back.ClockSource != s.ClockSource) {
    std::abort();
  }
  return 0;
}
