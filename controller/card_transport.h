// The controller link over the VEXIO card: the transmit and receive rings
// of liblmrtime, which its 10 ms tick moves to and from the card.
#pragma once

#include "controller/transmit_drain.h"
#include "controller/transport.h"

namespace lumora {

// Room of the card's transmit ring.
inline constexpr std::size_t CardTransmitRing = 4004;

class CardTransport final : public ControllerTransport, public TransmitDrain {
 public:
  std::uint16_t TransmitQueueCount() override;
  void FlushTransmit() override;
  // False (and nothing queued) when the bytes do not fit into the ring.
  bool WriteBytes(const std::uint8_t* buffer, std::size_t count) override;
  std::uint16_t ReceiveQueueCount() override;
  std::uint8_t ReadByte() override;
  // Reads and drops what the ring holds.
  void FlushReceive() override;

  bool WaitTransmitEmpty(int limit_ms) override;
};

}  // namespace lumora
