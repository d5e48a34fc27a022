// The controller link over a serial port (COM1 or COM2). The line may go
// away while it runs (the far end's program ends, a USB adapter is
// pulled): Loss() says so, and the line can be opened again under the name
// it was opened with, the configured [Ports] name. A name such as
// /dev/serial/by-id/... follows the adapter when it comes back.
#pragma once

#include <chrono>

#include "controller/line_watch.h"
#include "controller/transmit_drain.h"
#include "controller/transport.h"
#include "platform/serial_port.h"

namespace lumora {

class SerialTransport final : public ControllerTransport, public TransmitDrain, public ReopenableLine {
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
  void SetSlotGrid(std::optional<std::int64_t> grid_ns) override { port_.SetSlotGrid(grid_ns); }
  void MoveQueuedOntoSlotGrid() override { port_.MoveQueuedOntoGrid(); }
  std::optional<LinkLoss> Loss() override;

  bool WaitTransmitEmpty(int limit_ms) override;

  // ReopenableLine: the port closed, looked for and opened again by name.
  void Release() override { port_.Close(); }
  std::string DeviceName() override { return port_.Path(); }
  bool DevicePresent() override;
  bool Reopen(std::string& reason) override;

 private:
  SerialPort& port_;
};

}  // namespace lumora
