#include "controller/serial_transport.h"

#include <algorithm>

namespace lumora {

namespace {
std::uint16_t Clamp16(std::size_t n) { return static_cast<std::uint16_t>(std::min<std::size_t>(n, 0xFFFF)); }
}  // namespace

std::uint16_t SerialTransport::TransmitQueueCount() { return Clamp16(port_.TransmitQueueCount()); }

bool SerialTransport::WriteBytes(const std::uint8_t* buffer, std::size_t count) {
  if (!port_.IsOpen()) return false;
  return port_.Write(buffer, count, WriteLimit);
}

std::uint16_t SerialTransport::ReceiveQueueCount() { return Clamp16(port_.ReceiveQueueCount()); }

bool SerialTransport::WaitTransmitEmpty(int limit_ms) {
  return port_.WaitTransmitEmpty(std::chrono::milliseconds(limit_ms));
}

}  // namespace lumora
