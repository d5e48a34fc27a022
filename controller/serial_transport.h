// The controller link over a serial port (COM1 or COM2).
#pragma once

#include <chrono>

#include "controller/transmit_drain.h"
#include "controller/transport.h"
#include "platform/serial_port.h"

namespace lumora {

class SerialTransport final : public ControllerTransport, public TransmitDrain {
 public:
  // A write waits at most this long for room: a full queue of 4096 bytes
  // takes about 4.3 s to leave at 9600 baud.
  static constexpr std::chrono::milliseconds WriteLimit{6000};

  explicit SerialTransport(SerialPort& port) : port_(port) {}

  std::uint16_t TransmitQueueCount() override;
  void FlushTransmit() override { port_.FlushTransmit(); }
  bool WriteBytes(const std::uint8_t* buffer, std::size_t count) override;
  std::uint16_t ReceiveQueueCount() override;
  std::uint8_t ReadByte() override { return port_.ReadByte(); }
  void FlushReceive() override { port_.FlushReceive(); }
  std::optional<std::int64_t> SlotAfterQueueNs() override { return port_.SlotAfterQueueNs(); }

  bool WaitTransmitEmpty(int limit_ms) override;

 private:
  SerialPort& port_;
};

}  // namespace lumora
