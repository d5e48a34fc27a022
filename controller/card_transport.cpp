#include "controller/card_transport.h"

#include <chrono>
#include <thread>

#include "lmrtime/lmrtime.h"

namespace lumora {

std::uint16_t CardTransport::TransmitQueueCount() { return XTXQUEUE(); }

void CardTransport::FlushTransmit() { XTXFLUSH(); }

bool CardTransport::WriteBytes(const std::uint8_t* buffer, std::size_t count) {
  // The ring is not guarded: a write that does not fit would lose bytes in
  // the middle of a command.
  if (count > CardTransmitRing - XTXQUEUE()) return false;
  if (count > 0) XWRITE(buffer, static_cast<std::uint16_t>(count));
  return true;
}

std::uint16_t CardTransport::ReceiveQueueCount() { return XRXQUEUE(); }

std::uint8_t CardTransport::ReadByte() { return VEXIOREAD(); }

void CardTransport::FlushReceive() {
  for (std::uint16_t n = XRXQUEUE(); n > 0; --n) VEXIOREAD();
}

bool CardTransport::WaitTransmitEmpty(int limit_ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (XTXQUEUE() != 0) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace lumora
