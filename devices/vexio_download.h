// The card's side of the driver download: takes the bytes of VEXIO.DRV one
// at a time and says when a block is complete and whether it was well
// formed (vexio_driver_format.h), and when the end block arrived.
#pragma once

#include <cstdint>

#include "devices/vexio_driver_format.h"

namespace lumora {

class VexioDownload {
 public:
  enum class Step { More, Taken, Refused, End };

  Step Feed(std::uint8_t byte) {
    if (lengthBytes_ < 2) {
      length_ |= static_cast<std::uint32_t>(byte) << (8 * lengthBytes_);
      sum_ = static_cast<std::uint16_t>(sum_ + byte);
      if (++lengthBytes_ == 2 && length_ == 0) {
        NextBlock();
        return Step::End;
      }
      return Step::More;
    }
    const std::uint32_t i = bodyRead_++;
    const std::uint32_t checksumAt = length_ + 2;
    if (i < checksumAt) {
      sum_ = static_cast<std::uint16_t>(sum_ + byte);
      if (i < 2) address_ |= static_cast<std::uint32_t>(byte) << (8 * i);
    } else {
      checksum_ = static_cast<std::uint16_t>(checksum_ | byte << (8 * (i - checksumAt)));
    }
    if (bodyRead_ < length_ + 4) return Step::More;
    const bool wellFormed = checksum_ == sum_ && address_ + length_ <= kVexioCardMemory;
    allTaken_ = allTaken_ && wellFormed;
    NextBlock();
    return wellFormed ? Step::Taken : Step::Refused;
  }

  // Whether every block since the start was well formed.
  bool allTaken() const { return allTaken_; }

 private:
  void NextBlock() {
    lengthBytes_ = 0;
    length_ = 0;
    bodyRead_ = 0;
    sum_ = 0;
    address_ = 0;
    checksum_ = 0;
  }

  unsigned lengthBytes_ = 0;  // how many of the two length bytes were read
  std::uint32_t length_ = 0;
  std::uint32_t bodyRead_ = 0;  // of length + 4
  std::uint16_t sum_ = 0;
  std::uint32_t address_ = 0;
  std::uint16_t checksum_ = 0;
  bool allTaken_ = true;
};

}  // namespace lumora
