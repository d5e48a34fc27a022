#include "controller/serial_transport.h"

#include <sys/stat.h>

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

std::optional<LinkLoss> SerialTransport::Loss() {
  if (!port_.LineLost()) return std::nullopt;
  return LinkLoss{port_.Path(), port_.LossText()};
}

bool SerialTransport::WaitTransmitEmpty(int limit_ms) {
  return port_.WaitTransmitEmpty(std::chrono::milliseconds(limit_ms));
}

// Looking is only a stat of the name (through a symbolic link to where it
// points now): opening a tty to look may toggle its modem lines.
bool SerialTransport::DevicePresent() {
  struct stat st {};
  return !port_.Path().empty() && ::stat(port_.Path().c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool SerialTransport::Reopen(std::string& reason) {
  const std::string name = port_.Path();
  if (port_.Open(name)) return true;
  reason = port_.ErrorText();
  return false;
}

}  // namespace lumora
