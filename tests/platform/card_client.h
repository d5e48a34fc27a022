// The program's side of the card's start-up exchanges, for tests: the
// identification and the driver download, each wait with a time limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/portio.h"

namespace lumora::test {

inline bool WaitForStatus(PortBus& bus, std::uint16_t base, std::uint8_t mask, bool set,
                          std::chrono::milliseconds limit = std::chrono::milliseconds(1000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (((bus.In(static_cast<std::uint16_t>(base + 1)) & mask) != 0) != set) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// The identification exchange; 1 when the card does not answer.
inline int ReadCardNumber(PortBus& bus, std::uint16_t base, int tries = 100) {
  bus.In(static_cast<std::uint16_t>(base + 1));
  bus.In(static_cast<std::uint16_t>(base + 1));
  for (int i = 0; i < 255; ++i) bus.Out(base, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  bus.In(static_cast<std::uint16_t>(base + 1));
  for (int i = 0; i < tries; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if ((bus.In(static_cast<std::uint16_t>(base + 1)) & 0x80) == 0) continue;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    bus.Out(base, 'Z');
    // The card's model answers from a thread of its own: on a busy machine
    // its reply can take longer than the 5 ms a card needs, so each byte is
    // waited for (with a limit) instead of taken as gone after 5 ms.
    std::vector<std::uint8_t> reply;
    while (reply.size() < 8 && WaitForStatus(bus, base, 0x20, false, std::chrono::milliseconds(500)))
      reply.push_back(bus.In(base));
    if (reply.size() == 8 && std::string(reply.begin(), reply.begin() + 5) == "VEXIO" && reply[5] == 0)
      return reply[6] + 256 * reply[7];
  }
  return 1;
}

// Sends bytes as the driver download does, waiting on bit 6 before each.
inline bool SendBytes(PortBus& bus, std::uint16_t base, const std::vector<std::uint8_t>& bytes) {
  for (std::uint8_t b : bytes) {
    if (!WaitForStatus(bus, base, 0x40, false)) return false;
    bus.Out(base, b);
  }
  return true;
}

// Reads one byte as the download does, waiting on bit 5; -1 on time-out.
inline int ReadReply(PortBus& bus, std::uint16_t base) {
  if (!WaitForStatus(bus, base, 0x20, false)) return -1;
  return bus.In(base);
}

}  // namespace lumora::test
