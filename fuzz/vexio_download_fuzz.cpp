// Whatever a driver file holds, the card's download takes it block by
// block without harm, and a block it takes is one the format accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "devices/vexio_download.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumora::VexioDownload download;
  std::size_t blockStart = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const auto step = download.Feed(data[i]);
    if (step == lumora::VexioDownload::Step::More) continue;
    if (step == lumora::VexioDownload::Step::Taken) {
      const std::size_t length = data[blockStart] | data[blockStart + 1] << 8;
      if (i + 1 - blockStart != length + 6) std::abort();
    }
    blockStart = i + 1;
  }
  return 0;
}
