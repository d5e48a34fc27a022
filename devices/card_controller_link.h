// The show controller behind the simulated VEXIO card when it runs in the
// same process as the card (lumora.ini [VEXIO] Controller=internal).
//
// The card passes the bytes the program writes to its data port on to the
// controller, and hands the controller's replies back at its data port. An
// in-process controller plugs in here; a controller in another process is
// reached through its pty instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace lumora {

class CardControllerLink {
 public:
  virtual ~CardControllerLink() = default;
  // Bytes the card passes on to the controller, in the order the program
  // wrote them. Called on the card's own thread, about once a millisecond,
  // with whatever arrived since the last call, and the CLOCK_MONOTONIC
  // time (us) at which the program wrote the last of them to the card's
  // data port: a card's line starts a byte as it is written, not when its
  // processor gets round to it. Must not block for long: the controller
  // keeps its own queue and consumes it at its own line rate.
  virtual void FromCard(const std::uint8_t* bytes, std::size_t count, std::int64_t written_us) = 0;
  // Bytes the controller sends back: moves at most capacity of them into
  // buffer and returns how many. Called on the card's thread; must not
  // block.
  virtual std::size_t ToCard(std::uint8_t* buffer, std::size_t capacity) = 0;
};

// Plugs in the controller that a card set to Controller=internal talks to;
// nullptr unplugs it. May be called at any time, before or after the card
// is selected: the card picks up the current link within a millisecond or
// so and keeps a reference while it uses it. Without a link the card
// drops what the program sends and has nothing to hand back.
void SetInternalCardController(std::shared_ptr<CardControllerLink> link);
std::shared_ptr<CardControllerLink> InternalCardController();

}  // namespace lumora
