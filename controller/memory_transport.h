// A link to nowhere that keeps what is written: the bytes a cue would send,
// learnt before they go on a real line, or read back by tools and tests.
// The queue never drains, so its count is everything written since the
// last flush; nothing is ever received.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "controller/transport.h"

namespace lumora {

class MemoryTransport final : public ControllerTransport {
 public:
  std::string bytes;

  std::span<const std::uint8_t> Bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  }

  std::uint16_t TransmitQueueCount() override {
    return static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size(), 0xFFFF));
  }
  void FlushTransmit() override { bytes.clear(); }
  bool WriteBytes(const std::uint8_t* buffer, std::size_t count) override {
    bytes.append(reinterpret_cast<const char*>(buffer), count);
    return true;
  }
  std::uint16_t ReceiveQueueCount() override { return 0; }
  std::uint8_t ReadByte() override { return 0; }
  void FlushReceive() override {}
};

}  // namespace lumora
