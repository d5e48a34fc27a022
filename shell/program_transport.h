// The transport to the controller as the program's start-up and shutdown
// use it: the choice at start (card, COM port or edit-only), the release
// of the controller and the close at the end. Kept apart from the rest of
// the entry so that the transport's headers meet no others.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/ui_language.h"
#include "base/ui_services.h"
#include "controller/line_watch.h"
#include "shell/startup.h"

namespace lumora {

struct ControllerLink;
struct HardwareIdentity;
class TransmitDrain;

// The settings the choice reads and may change (the card is dropped when
// it does not answer, the COM port switches when the configured one is busy).
struct TransportChoice {
  bool& VexioActive;
  std::uint8_t& VexioAddressIndex;
  std::uint8_t& ComPort;
};

class ProgramTransport {
 public:
  ProgramTransport();
  ~ProgramTransport();
  // Fills the transport's steps of hooks. messages and language are asked
  // when the choice runs (start-up has chosen the language by then).
  void Install(SubsystemHooks& hooks, ControllerLink& link, HardwareIdentity& hardware, TransportChoice choice,
               std::function<MessageBoxService&()> messages, std::function<UiLanguage()> language);
  // How the chosen transport's queue drains; null while there is none.
  TransmitDrain* Drain() const;
  // The line as a lost one is looked for again: the serial port under its
  // configured name; the card (or no transport) does not come back.
  ReopenableLine& Line();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumora
