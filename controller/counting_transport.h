// The link of a rehearsal without a controller: it takes every byte at
// once and keeps only a count of what it dropped, so that Sync, Play and
// Edit run through the same code as with a controller and nothing waits
// for a line that is not there. It never answers and never goes away.
#pragma once

#include <cstddef>
#include <cstdint>

#include "controller/transmit_drain.h"
#include "controller/transport.h"

namespace lumora {

class CountingTransport final : public ControllerTransport, public TransmitDrain {
 public:
  std::uint16_t TransmitQueueCount() override { return 0; }
  void FlushTransmit() override {}
  bool WriteBytes(const std::uint8_t* buffer, std::size_t count) override;
  std::uint16_t ReceiveQueueCount() override { return 0; }
  std::uint8_t ReadByte() override { return 0; }
  void FlushReceive() override {}
  bool WaitTransmitEmpty(int) override { return true; }

  // What was dropped so far: the bytes of the commands (the NUL pacing
  // between them is not counted) and the commands (each ends in CR).
  std::uint64_t BytesDropped() const { return bytes_; }
  std::uint64_t CommandsDropped() const { return commands_; }

 private:
  std::uint64_t bytes_ = 0;
  std::uint64_t commands_ = 0;
};

}  // namespace lumora
