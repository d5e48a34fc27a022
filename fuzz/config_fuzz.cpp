// libFuzzer target for the LUMORA.CFG reader: any bytes give settings in
// their ranges where the reader limits them, and writing those settings
// back reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "show/config.h"

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Settings s;
  const ConfigReadResult r = DecodeConfig(s, data, size);
  if (s.ComPort > 1 || s.VexioAddressIndex > 7 || s.ClockSource > 3) std::abort();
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
