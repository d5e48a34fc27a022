// Byte input and output on I/O port addresses, in place of the ISA bus
// instructions the VEXIO card's driver uses.
//
// There is one bus per process: lmr32 (identifying the card, downloading
// its driver) and liblmrtime.so (polling the card every 10 ms) reach the
// same card through it, which is why this lives in a small shared library
// of its own. What sits on the bus is chosen in lumora.ini:
//
//   [VEXIO]
//   Backend=none        an empty bus: reads give 0xFF, writes go nowhere
//   Backend=hardware    the real ports (ioperm, inb/outb; x86 only, needs
//                       the CAP_SYS_RAWIO privilege)
//   Backend=simulated   a software model of the card, with
//   Address=0x370       its base address (0x300..0x370), default 0x370
//   CardNumber=1000     the number it reports when identified
//   Controller=internal the show controller behind it: "internal" for one
//                       in this process (devices/card_controller_link.h),
//                       or the device path of a lumora-ctlsim pty; empty
//                       for none
//
// The simulated card is a device model and lives in devices/; a program
// that offers it plugs its maker in with SetSimulatedCardFactory before the
// bus is first selected (UseSimulatedVexioCard does so).
//
// PortIn and PortOut never block, allocate or take a lock once a backend
// is selected, so the 10 ms tick may call them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The functions below are the library's interface; everything else in it
// is hidden (lmrportio.map).
#if defined(__GNUC__)
#define LMRPORTIO_API __attribute__((visibility("default")))
#else
#define LMRPORTIO_API
#endif

namespace lumora {

class PortBus {
 public:
  virtual ~PortBus() = default;
  virtual std::uint8_t In(std::uint16_t port) = 0;
  virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
  // True when nothing sits on the bus: no read ever shows a byte waiting
  // and writes go nowhere, so polling it changes nothing and may be left
  // out. Fixed for the life of a backend.
  virtual bool Empty() { return false; }
  // Called once when another backend has taken this one's place on the
  // process bus. A backend with a thread of its own stops it here; the
  // object itself stays alive for a caller that still holds it.
  virtual void Retire() {}
};

enum class PortIoBackend { None, Hardware, Simulated };

// The lowest and highest base address the card can be jumpered to; the
// hardware backend opens exactly the ports from the lowest base to the
// highest base + 1 and touches no other.
inline constexpr std::uint16_t VexioLowestBase = 0x300;
inline constexpr std::uint16_t VexioHighestBase = 0x370;

struct SimulatedCardSettings {
  std::uint16_t address = VexioHighestBase;
  std::uint16_t cardNumber = 1000;
  // "" no controller, "internal", or a device path.
  std::string controller;
};

struct PortIoSettings {
  PortIoBackend backend = PortIoBackend::None;
  SimulatedCardSettings card;
};

enum class PortIoError {
  None,
  UnknownBackend,         // detail: the Backend= value
  BadSetting,             // detail: the key and its value
  HardwareUnsupported,    // not an x86 machine
  HardwareNotPermitted,   // no privilege for ioperm; detail: the system's reason
  HardwareUnavailable,    // ioperm failed for another reason (ENOSYS...); detail: the system's reason
  ControllerUnavailable,  // detail: the device path and the system's reason
  SimulatedCardMissing    // Backend=simulated in a program without the card model
};

// The outcome of choosing a backend. On an error the bus still works: an
// unusable hardware bus or an unknown backend falls back to the empty bus,
// a simulated card whose controller cannot be reached runs without one.
struct PortIoStatus {
  PortIoBackend backend = PortIoBackend::None;  // what is in effect now
  PortIoError error = PortIoError::None;
  std::string detail;
  bool ok() const { return error == PortIoError::None; }
};

// Makes the simulated card for a selection and starts it. status comes
// back with backend Simulated, and with ControllerUnavailable when the card
// cannot reach its controller (it works without one).
using SimulatedCardFactory = std::unique_ptr<PortBus> (*)(const SimulatedCardSettings& settings, PortIoStatus& status);

// Plugs in the maker of the simulated card; nullptr takes it out. Without
// one, a selection of Backend=simulated leaves the bus empty and reports
// SimulatedCardMissing. Affects only selections made after the call.
LMRPORTIO_API void SetSimulatedCardFactory(SimulatedCardFactory factory);

// The folder of lumora.ini: $LUMORA_HOME, else $XDG_CONFIG_HOME/lumora,
// else ~/.config/lumora.
LMRPORTIO_API std::string PortIoConfigDir();

// Reads [VEXIO] of lumora.ini in PortIoConfigDir(); a missing file or
// section gives the defaults. Settings it cannot read are reported in
// error (UnknownBackend or BadSetting) and left at their defaults.
LMRPORTIO_API PortIoSettings ReadPortIoSettings(PortIoError* error = nullptr, std::string* detail = nullptr);

// Puts the chosen backend on the bus in place of the current one. Call it
// only while no 10 ms timer polls the bus (before MAKE10MSTIMER, after
// KILL10MSTIMER): the previous backend is stopped.
LMRPORTIO_API PortIoStatus SelectPortIo(const PortIoSettings& settings);

// Selects the backend lumora.ini names, unless one was selected already
// (from the file or by SelectPortIo); returns the status of the selection
// in effect. The first port access selects from the file as well.
LMRPORTIO_API PortIoStatus EnsurePortIo();

// The process bus and the two byte operations on it.
LMRPORTIO_API PortBus& ProcessPortBus();
LMRPORTIO_API std::uint8_t PortIn(std::uint16_t port);
LMRPORTIO_API void PortOut(std::uint16_t port, std::uint8_t value);

}  // namespace lumora
