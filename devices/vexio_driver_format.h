// The blocks of VEXIO.DRV, the driver the program downloads into the card
// at start. The program passes the file on unchanged: each block is a
// 16-bit little-endian length L and L + 4 more bytes, and a block with
// L = 0 (two zero bytes, nothing after) ends the file.
//
// What the L + 4 bytes mean is the card's business. Our card reads them as
//   load address (16-bit, low byte first)
//   L bytes of driver code
//   checksum (16-bit, low byte first): the sum, modulo 65536, of every byte
//   of the block before it, the two length bytes included
// and takes a block when the checksum matches and the code fits the card's
// 64 KiB of memory (load address + L <= 0x10000).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumora {

inline constexpr std::size_t VexioCardMemory = 0x10000;

// The whole block, length bytes and checksum included.
inline std::vector<std::uint8_t> EncodeVexioDriverBlock(std::uint16_t address, const std::vector<std::uint8_t>& code) {
  std::vector<std::uint8_t> block;
  const auto length = static_cast<std::uint16_t>(code.size());
  block.push_back(static_cast<std::uint8_t>(length & 0xFF));
  block.push_back(static_cast<std::uint8_t>(length >> 8));
  block.push_back(static_cast<std::uint8_t>(address & 0xFF));
  block.push_back(static_cast<std::uint8_t>(address >> 8));
  block.insert(block.end(), code.begin(), code.begin() + length);
  std::uint16_t sum = 0;
  for (std::uint8_t b : block) sum = static_cast<std::uint16_t>(sum + b);
  block.push_back(static_cast<std::uint8_t>(sum & 0xFF));
  block.push_back(static_cast<std::uint8_t>(sum >> 8));
  return block;
}

}  // namespace lumora
