// Waiting until the bytes queued for the controller have left. Prepare and
// Release must not put their state behind commands still on their way, but
// a stuck line must not hang the program, so every wait has a limit. The
// transport side implements it (it knows how its queue drains); tests use
// a fake.
#pragma once

namespace lumora {

class TransmitDrain {
 public:
  virtual ~TransmitDrain() = default;
  // Returns true once the transmit queue is empty, false when limit_ms
  // passed first. A closed link counts as empty at once.
  virtual bool WaitTransmitEmpty(int limit_ms) = 0;
};

// Long enough for a full card ring (4004 bytes at 960 bytes a second).
inline constexpr int TransmitDrainLimitMs = 10000;

}  // namespace lumora
