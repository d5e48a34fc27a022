// How this run reaches the show controller: the VEXIO card (identified and
// given its driver), else the configured COM port, else the other one,
// else not at all (edit-only). Chosen once at start-up; closed at shutdown.
//
// Entry points for start-up and shutdown:
//
//   ControllerConnection connection;                // lives for the run
//   TransportSettings settings{cfg.VexioActive, cfg.VexioAddressIndex, cfg.ComPort};
//   bool available = SelectPort(settings, hardware, env, connection);
//   cfg.VexioActive = settings.VexioActive;         // cleared when no card
//   cfg.ComPort = settings.ComPort;                 // the port in use
//   link.Transport = connection.Transport;          // null: edit-only
//   ...
//   CloseTransport(settings, env, connection);      // shutdown step 3
//
// SelectPort must run before LMRTIME's 10 ms timer starts (the timer polls
// the card's ports), CloseTransport while it still runs (the card's ring
// drains only then). Every wait has a time limit; the user sees a message
// in their language for each failure.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ui_language.h"
#include "base/ui_services.h"
#include "controller/card_transport.h"
#include "controller/counting_transport.h"
#include "controller/hardware_identity.h"
#include "controller/serial_transport.h"
#include "platform/portio.h"
#include "platform/serial_port.h"
#include "platform/serial_ports_config.h"
#include "show/config.h"  // VexioAddressTable

namespace lumora {

// The card number of an exchange that got no answer.
inline constexpr std::uint16_t NoVexioCard = 1;

// The transport settings of the configuration, copied in before SelectPort
// and back after it: VexioActive is cleared when the card does not answer,
// ComPort switches when the configured port is busy.
struct TransportSettings {
  bool VexioActive = false;
  std::uint8_t VexioAddressIndex = 0;  // 0..7
  std::uint8_t ComPort = 0;            // 0 COM1, 1 COM2
};

struct TransportEnvironment {
  MessageBoxService& Messages;
  UiLanguage Language;
  PortBus& Bus;                                // the card's ports: ProcessPortBus() in the program
  SerialPortPaths Ports;                       // ReadSerialPortPaths() in the program
  std::string DriverPath;                      // VEXIO.DRV; see DefaultVexioDriverPath
  std::function<void()> ProcessPendingEvents;  // may be empty
  int ByteWaitLimitMs = 1000;                  // each wait on a status bit of the download
  int DrainLimitMs = 6000;                     // the card's transmit ring at shutdown (4004 bytes take 4.5 s)
};

// The transport of the run.
struct ControllerConnection {
  SerialPort Comm;
  std::unique_ptr<SerialTransport> Serial;
  std::unique_ptr<CardTransport> Card;
  // [Ports] Controller=none: a rehearsal; the commands are counted and dropped.
  std::unique_ptr<CountingTransport> Counting;
  ControllerTransport* Transport = nullptr;  // null: edit-only
  TransmitDrain* Drain = nullptr;            // null: edit-only
};

// Checks the block structure of a driver file's bytes: true when a chain of
// whole blocks ends in the end block, whatever followed it cut off; false
// when the bytes end inside a block or before the end block.
bool CheckVexioDriver(std::vector<std::uint8_t>& bytes);

// VEXIO.DRV in the working folder when there is one there, else the one
// beside the program, else the installed one (share/lumora beside bin/).
std::string DefaultVexioDriverPath();

// The card's identification exchange at the given address setting: its
// number, or NoVexioCard when nothing answered within about a second.
std::uint16_t ReadVexioCardNumber(PortBus& bus, std::uint8_t address_index);

// Downloads VEXIO.DRV block by block, each acknowledged with 'Y'. False
// when the file is missing or ends inside a block (nothing is sent then),
// when a block is not acknowledged, or when the card stops answering.
bool LoadVexioDriver(PortBus& bus, std::uint8_t address_index, const std::string& path, int byte_wait_limit_ms);

// Identifies the card and downloads its driver. On success the hardware
// is the card; otherwise VexioActive is cleared and "No response from
// VEXIO !" is shown.
void DetectVexio(TransportSettings& settings, HardwareIdentity& hardware, TransportEnvironment& env);

// Start-up: no controller at all when [Ports] says Controller=none (the
// rehearsal's counting link, no message), else the card when chosen and
// present, else a COM port. False for edit-only, after telling the user.
bool SelectPort(TransportSettings& settings, HardwareIdentity& hardware, TransportEnvironment& env,
                ControllerConnection& connection);

// Shutdown: on the card, waits for its ring to drain and runs the
// identification exchange once more (so the card stops passing bytes on);
// otherwise closes the port.
void CloseTransport(const TransportSettings& settings, TransportEnvironment& env, ControllerConnection& connection);

// The texts of this phase, in the language.
// The hardware text of a rehearsal without a controller (the about box).
std::string NoControllerText(UiLanguage language);
std::string EditOnlyMessage(UiLanguage language);
std::string PortBusyMessage(UiLanguage language, int configured_port, int used_port);
std::string VexioAbsentMessage(UiLanguage language);
std::string VexioStuckMessage(UiLanguage language);
// The message for a failed choice of the card's port backend in lumora.ini
// ("" when ok); \r separates lines.
std::string PortIoErrorText(const PortIoStatus& status, UiLanguage language);

}  // namespace lumora
