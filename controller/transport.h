// The byte-level link to the show controller. Everything the program sends
// ends in WriteBytes; replies are fetched byte by byte. The serial port and
// the VEXIO card each implement this; tests use an in-memory one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lumora {

// Why a link stopped carrying bytes: the device it went out on and the
// system's reason ("Input/output error"). Reason is empty when the link
// only refused bytes and the system gave no reason.
struct LinkLoss {
  std::string Device;
  std::string Reason;
  bool operator==(const LinkLoss&) const = default;
};

class ControllerTransport {
 public:
  virtual ~ControllerTransport() = default;
  // Bytes written and not yet on the line (0 when the link is closed).
  virtual std::uint16_t TransmitQueueCount() = 0;
  // Drops every byte still waiting to be sent.
  virtual void FlushTransmit() = 0;
  // Queues count bytes for sending. Does nothing on a closed link. Returns
  // false when the bytes could not be queued (closed, or no room in time).
  virtual bool WriteBytes(const std::uint8_t* buffer, std::size_t count) = 0;
  // Bytes received and not yet read (0 when the link is closed).
  virtual std::uint16_t ReceiveQueueCount() = 0;
  // The next received byte; 0 when none is waiting.
  virtual std::uint8_t ReadByte() = 0;
  // Drops every received byte not yet read.
  virtual void FlushReceive() = 0;
  // On a byte line that keeps a slot schedule: the CLOCK_MONOTONIC time
  // (ns) at which a byte written now, behind everything queued, begins on
  // the line. nullopt where that is not known (the card moves bytes at its
  // ticks; an in-memory link has no line).
  virtual std::optional<std::int64_t> SlotAfterQueueNs() { return std::nullopt; }
  // On such a line: a CLOCK_MONOTONIC time (ns) that the show's cue
  // moments fall on, 50 ms apart, so that each run of slots begins on a
  // grid with a slot at every cue moment; nullopt when the dispatch knows
  // no cue moments. Links without a slot schedule ignore it.
  virtual void SetSlotGrid(std::optional<std::int64_t> /*grid_ns*/) {}
  // Moves the bytes still waiting (queued before the grid was known) onto
  // the grid, where the line keeps the slots itself.
  virtual void MoveQueuedOntoSlotGrid() {}
  // nullopt while the link carries bytes; once its device went away, why.
  // A lost link refuses every write until it is opened again. Links that
  // cannot go away (the card in its slot, memory) never say so.
  virtual std::optional<LinkLoss> Loss() { return std::nullopt; }
};

}  // namespace lumora
