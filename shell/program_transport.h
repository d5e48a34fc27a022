// The transport to the controller as the program's start-up and shutdown
// use it: the choice at start (card, COM port or edit-only), the release
// of the controller and the close at the end. Without a controller
// ([Ports] Controller=none, lmr32 --controller none) the link counts and
// drops the commands. Kept apart from the rest of
// the entry so that the transport's headers meet no others.
#pragma once

#include <cstdint>
#include <memory>

#include "base/ui_language.h"
#include "base/ui_services.h"
#include "controller/line_watch.h"

namespace lumora {

struct ControllerLink;
struct HardwareIdentity;
class CountingTransport;
class TransmitDrain;

// The settings the choice reads and may change (the card is dropped when
// it does not answer, the COM port switches when the configured one is busy).
struct TransportChoice {
  bool& VexioActive;
  std::uint8_t& VexioAddressIndex;
  std::uint8_t& ComPort;
  // No controller for this run whatever lumora.ini says (lmr32 --controller none).
  bool NoController = false;
};

class ProgramTransport {
 public:
  ProgramTransport(ControllerLink& link, HardwareIdentity& hardware, TransportChoice choice);
  ~ProgramTransport();

  // Start-up's choice; its messages go to the given boxes in the given
  // language. False: no transport, the program is edit-only.
  bool Select(MessageBoxService& messages, UiLanguage language);
  // Shutdown: the controller released once the transmit queue is empty
  // (only when the projectors are active), then the port closed.
  void ReleaseControllerIfActive();
  void Close();
  // How the chosen transport's queue drains; null while there is none.
  TransmitDrain* Drain() const;
  // The rehearsal's link when the run has no controller; null otherwise.
  CountingTransport* Counting() const;
  // The line as a lost one is looked for again: the serial port under its
  // configured name; the card (or no transport) does not come back.
  ReopenableLine& Line();

 private:
  struct Impl;
  ControllerLink& link_;
  HardwareIdentity& hardware_;
  TransportChoice choice_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumora
