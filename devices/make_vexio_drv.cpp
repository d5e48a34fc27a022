// Writes VEXIO.DRV, the driver for the simulated VEXIO card: a few blocks
// of the card's block format (devices/vexio_driver_format.h) and the end
// block. The code bytes are a fixed pattern; the simulated card only checks
// that each block is well formed. No run of zero bytes occurs in it, which
// the card would take as a call to attention.
//
//   make_vexio_drv OUTPUT
#include <cstdio>
#include <fstream>
#include <vector>

#include "devices/vexio_driver_format.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_vexio_drv OUTPUT\n");
    return 2;
  }
  struct Piece {
    std::uint16_t address;
    std::size_t length;
  };
  // A loader, the line driver and a table, as a real driver might be laid out.
  const Piece pieces[] = {{0x0100, 256}, {0x0200, 1000}, {0xF000, 61}};
  std::vector<std::uint8_t> file;
  std::uint32_t x = 0x2545F491u;
  for (const Piece& p : pieces) {
    std::vector<std::uint8_t> code(p.length);
    for (auto& b : code) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      b = static_cast<std::uint8_t>(x % 255 + 1);  // never 0
    }
    const auto block = lumora::EncodeVexioDriverBlock(p.address, code);
    file.insert(file.end(), block.begin(), block.end());
  }
  file.push_back(0);
  file.push_back(0);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_vexio_drv: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
