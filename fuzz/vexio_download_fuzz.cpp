// Whatever a driver file holds, the card's download takes it block by
// block without harm, and a block it takes is one the format accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "devices/vexio_download.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumora::VexioDownload download;
  std::size_t blockStart = 0;
  bool refused = false;
  for (std::size_t i = 0; i < size; ++i) {
    const auto step = download.Feed(data[i]);
    if (step == lumora::VexioDownload::Step::More) continue;
    const std::size_t length = data[blockStart] | data[blockStart + 1] << 8;
    if (step == lumora::VexioDownload::Step::End) {
      if (length != 0 || i + 1 - blockStart != 2) std::abort();
    } else {
      // A block ends after its length bytes, address, code and checksum.
      if (i + 1 - blockStart != length + 6) std::abort();
      // Taken: the sum of the bytes before the checksum matches it and the
      // code fits the card's memory.
      std::uint16_t sum = 0;
      for (std::size_t k = blockStart; k < i - 1; ++k) sum = static_cast<std::uint16_t>(sum + data[k]);
      const std::uint16_t checksum = static_cast<std::uint16_t>(data[i - 1] | data[i] << 8);
      const std::size_t address = data[blockStart + 2] | data[blockStart + 3] << 8;
      const bool good = sum == checksum && address + length <= lumora::VexioCardMemory;
      if (good != (step == lumora::VexioDownload::Step::Taken)) std::abort();
      refused = refused || !good;
    }
    if (download.allTaken() == refused) std::abort();
    blockStart = i + 1;
  }
  return 0;
}
