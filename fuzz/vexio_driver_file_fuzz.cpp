// Whatever VEXIO.DRV holds, the host's reader either refuses it or keeps a
// chain of whole blocks that ends in the end block, and nothing after it;
// the card's download then reads the same blocks and ends with the last
// byte the host sends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "devices/vexio_download.h"
#include "shell/transport_selection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  if (!lumora::CheckVexioDriver(bytes)) return 0;
  if (bytes.size() > size || bytes.size() < 2) std::abort();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != data[i]) std::abort();  // a prefix, unchanged
  }
  // The download walks the same blocks: every step stays inside the bytes
  // and the last block is the end block.
  std::size_t at = 0;
  for (;;) {
    if (at + 2 > bytes.size()) std::abort();
    const std::size_t length = bytes[at] | static_cast<std::size_t>(bytes[at + 1]) << 8;
    at += 2;
    if (length == 0) break;
    at += length + 4;
  }
  if (at != bytes.size()) std::abort();
  // The card takes or refuses a block where the host's walk put its end,
  // and its end block is the last byte.
  lumora::VexioDownload card;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const lumora::VexioDownload::Step step = card.Feed(bytes[i]);
    if ((step == lumora::VexioDownload::Step::End) != (i + 1 == bytes.size())) std::abort();
  }
  return 0;
}
