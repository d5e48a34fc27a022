/*
 * Picks the one link to the show controller at start-up and ends it at shutdown. SelectPort tries
 * the rehearsal link, the card and the two COM ports in turn and leaves the winner in
 * ControllerConnection, where Transport and Drain point at the same object, owned by one of its
 * unique_ptr members. For the card, DetectVexio runs the identification exchange and then the
 * driver download, both by polling the status port. A card that fails clears VexioActive, which
 * sends SelectPort on to the COM ports and later steers CloseTransport.
 */
#include "shell/transport_selection.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace lumora {

namespace {

// Bits of the status port, which lies at base + 1; data goes through base itself. The other two
// bits are negative: 0 means the card takes a byte, or has one to be read.
constexpr std::uint8_t ReadyForIdentification = 0x80;
constexpr std::uint8_t CannotTakeByte = 0x40;
constexpr std::uint8_t NoByteWaiting = 0x20;

using Clock = std::chrono::steady_clock;

void WaitMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The mask keeps the index inside the eight address settings, so a value of 9 from a bad
// configuration reads entry 1.
std::uint16_t Base(std::uint8_t index) { return VexioAddressTable[index & 7u]; }

// Waits until (status & mask) == want, at most limit_ms.
bool WaitStatus(PortBus& bus, std::uint16_t base, std::uint8_t mask, std::uint8_t want, int limit_ms) {
  // The steady clock keeps the limit right when the system time is changed. The status is read
  // before the clock is checked, so even a limit of 0 looks once.
  auto until = Clock::now() + std::chrono::milliseconds(limit_ms);
  for (;;) {
    if ((bus.In(static_cast<std::uint16_t>(base + 1)) & mask) == want) return true;
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// On a timeout nothing is written, so a false result means that this byte did not go out.
bool SendByte(PortBus& bus, std::uint16_t base, std::uint8_t b, int limit_ms) {
  if (!WaitStatus(bus, base, CannotTakeByte, 0, limit_ms)) return false;
  bus.Out(base, b);
  return true;
}

// Reads the whole driver file and checks its block structure: false when it
// cannot be read or ends before its end block.
bool ReadDriver(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // The check also cuts the bytes after the end block, so LoadVexioDriver can walk the blocks
  // without bounds checks of its own. An empty file fails here, having no room for a length.
  return CheckVexioDriver(bytes);
}

// The pattern must take exactly two ints. Text beyond 255 bytes is cut off, which the port
// messages stay well below.
std::string Format2(const char* pattern, int a, int b) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

// com_port counts from 0 as in the settings, while ForPort counts from 1: setting 0 asks for COM1.
// The pacing choice is handed over before the port is opened.
bool OpenComm(ControllerConnection& c, const SerialPortPaths& ports, std::uint8_t com_port) {
  c.Comm.SetPacingChoice(ports.Pacing);
  return c.Comm.Open(ports.ForPort(com_port + 1));
}

}  // namespace

std::string EditOnlyMessage(UiLanguage language) {
  return PickText(language, "Keine freie Schnittstelle COM1 oder COM2 !\rEs ist nur Edit-Mode möglich",
                  "COM1 and COM2 not available!\rOnly working in Edit-Mode is possible",
                  "COM1 en COM2 zijn beide reeds bezet !\rAlleen Edit-mode is nu mogelijk");
}

std::string PortBusyMessage(UiLanguage language, int configured_port, int used_port) {
  // The configured port comes first in all three patterns: 1 and 2 give "Port COM1 not available"
  // and "Port COM2 is in use".
  return Format2(
      PickText(
          language,
          "Schnittstelle COM%1.1d ist belegt.\rEs wird jetzt COM%1.1d verwendet.\rBitte Einstellungen korrigieren.",
          "Port COM%1.1d not available.\rNow, Port COM%1.1d is in use.\rPlease Correct Option-Settings.",
          "COM%1.1d poort is niet vrij.\rCOM%1.1d  wordt gebruikt.\rPas de instellingen aan."),
      configured_port, used_port);
}

std::string NoControllerText(UiLanguage language) {
  return PickText(language, "Kein Steuergerät (Probe)", "No show controller (rehearsal)",
                  "Geen besturing (repetitie)");
}

std::string VexioAbsentMessage(UiLanguage language) {
  return PickText(language, "VEXIO meldet sich nicht !", "No response from VEXIO !", "VEXIO meldt zich niet !");
}

std::string VexioStuckMessage(UiLanguage language) {
  return PickText(language, "VEXIO nimmt keine Daten mehr an !\rLumora wird trotzdem beendet.",
                  "VEXIO does not take any more data !\rLumora closes all the same.",
                  "VEXIO neemt geen gegevens meer aan !\rLumora wordt toch afgesloten.");
}

bool CheckVexioDriver(std::vector<std::uint8_t>& bytes) {
  // Each block is a two-byte length, low byte first, followed by length + 4 bytes; a length of 0
  // is the end block. For 02 00, six bytes and 00 00, the position goes 0, 2, 8, 10, and 10 bytes
  // are kept. The position never passes the size, because each advance is checked first; otherwise
  // the unsigned subtraction would wrap round.
  std::size_t at = 0;
  for (;;) {
    if (bytes.size() - at < 2) return false;
    std::size_t length = bytes[at] | static_cast<std::size_t>(bytes[at + 1]) << 8;
    at += 2;
    if (length == 0) {
      bytes.resize(at);  // what follows the end block is not the driver's
      return true;
    }
    if (bytes.size() - at < length + 4) return false;
    at += length + 4;
  }
}

std::string DefaultVexioDriverPath() {
  if (access("VEXIO.DRV", R_OK) == 0) return "VEXIO.DRV";
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // Without the program's own path only the bare name is left, which is looked up in the working
  // folder. readlink writes no terminating zero, so the string below is built from the returned
  // count.
  if (n <= 0) return "VEXIO.DRV";
  std::string self(buf, static_cast<std::size_t>(n));
  const std::string folder = self.substr(0, self.rfind('/') + 1);
  const std::string beside = folder + "VEXIO.DRV";
  // An installed program keeps its data in share/lumora beside bin/.
  const std::string installed = folder + "../share/lumora/VEXIO.DRV";
  // The installed file is chosen only when it is readable and the one beside the program is not.
  // When neither is, the path beside the program is returned and the failure shows up when the
  // driver is loaded.
  if (access(beside.c_str(), R_OK) != 0 && access(installed.c_str(), R_OK) == 0) return installed;
  return beside;
}

// Also run by CloseTransport, which ignores the number. The zeros are written without looking at
// the status, as a busy card might never report itself free.
std::uint16_t ReadVexioCardNumber(PortBus& bus, std::uint8_t address_index) {
  const std::uint16_t base = Base(address_index);
  const auto status = static_cast<std::uint16_t>(base + 1);
  bus.In(status);
  bus.In(status);
  // A run of zeros calls the card to attention whatever it was doing.
  for (int i = 0; i < 255; ++i) bus.Out(base, 0);
  WaitMs(5);
  bus.In(status);
  // A hundred tries of 10 ms make about a second for a silent card; a try that sends 'Z' takes 10
  // ms more.
  for (int attempt = 0; attempt < 100; ++attempt) {
    WaitMs(10);
    std::uint8_t st = bus.In(status);
    if (st & ReadyForIdentification) {
      WaitMs(5);
      bus.Out(base, 'Z');
      WaitMs(5);
    } else if (st & NoByteWaiting) {
      // Neither ready nor holding an answer: there is nothing to read, so wait for the next try.
      continue;
    }
    // Not ready but with bytes waiting: a card that answered the last 'Z'
    // later than 5 ms. Its answer is taken rather than asked for again,
    // which would push the 'Z' into the driver download.
    std::uint8_t reply[8] = {};
    // Reads only what is already waiting, so a short answer ends the loop at once. Its bytes are
    // dropped and the next try starts with an empty reply.
    int got = 0;
    while (got < 8 && !(bus.In(status) & NoByteWaiting)) reply[got++] = bus.In(base);
    if (got >= 8 && reply[0] == 'V' && reply[1] == 'E' && reply[2] == 'X' && reply[3] == 'I' && reply[4] == 'O' &&
        reply[5] == 0)
      return static_cast<std::uint16_t>(reply[6] | reply[7] << 8);
  }
  return NoVexioCard;
}

bool LoadVexioDriver(PortBus& bus, std::uint8_t address_index, const std::string& path, int byte_wait_limit_ms) {
  std::vector<std::uint8_t> driver;
  // The whole file is checked before the first byte goes out, so a damaged driver never leaves the
  // card halfway through a download.
  if (!ReadDriver(path, driver)) return false;
  const std::uint16_t base = Base(address_index);
  std::size_t at = 0;
  for (;;) {
    std::size_t length = driver[at] | static_cast<std::size_t>(driver[at + 1]) << 8;
    // The length bytes go to the card as well, so a block of length 2 sends eight bytes in all.
    // The limit applies to each byte, not to the download as a whole.
    if (!SendByte(bus, base, driver[at], byte_wait_limit_ms) ||
        !SendByte(bus, base, driver[at + 1], byte_wait_limit_ms))
      return false;
    at += 2;
    // The end block is not acknowledged; waiting for a 'Y' here would turn a finished download
    // into a failure.
    if (length == 0) return true;
    for (std::size_t i = 0; i < length + 4; ++i)
      if (!SendByte(bus, base, driver[at + i], byte_wait_limit_ms)) return false;
    at += length + 4;
    if (!WaitStatus(bus, base, NoByteWaiting, 0, byte_wait_limit_ms)) return false;
    if (bus.In(base) != 'Y') return false;
  }
}

void DetectVexio(TransportSettings& settings, HardwareIdentity& hardware, TransportEnvironment& env) {
  // An empty std::function throws when called, hence the test. Events are handled first because
  // the exchange and the download block this thread.
  if (env.ProcessPendingEvents) env.ProcessPendingEvents();
  std::uint16_t n = ReadVexioCardNumber(env.Bus, settings.VexioAddressIndex);
  // Every number but that of an unanswered exchange is a card.
  bool present =
      n != NoVexioCard && LoadVexioDriver(env.Bus, settings.VexioAddressIndex, env.DriverPath, env.ByteWaitLimitMs);
  if (present) {
    hardware.VexioCardNumber = n;
    hardware.HardwareType = VexioHardwareType;
    hardware.LastHardwareText = VexioCardText(n);
    return;
  }
  // Only the card number is reset here; the hardware type and text keep their earlier values.
  hardware.VexioCardNumber = 0;
  settings.VexioActive = false;
  env.Messages.ShowMessage(MsgKind::Error, MsgButtons::Ok, VexioAbsentMessage(env.Language));
}

bool SelectPort(TransportSettings& settings, HardwareIdentity& hardware, TransportEnvironment& env,
                ControllerConnection& connection) {
  // Cleared first, so that the failing return below leaves both null, which means edit-only.
  connection.Transport = nullptr;
  connection.Drain = nullptr;
  if (env.Ports.NoController) {
    // Nothing is opened, so nothing can be busy or absent: no message.
    connection.Counting = std::make_unique<CountingTransport>();
    connection.Transport = connection.Counting.get();
    connection.Drain = connection.Counting.get();
    // The caller copies this back to the configuration, and nothing later in the run takes the
    // card for active.
    settings.VexioActive = false;
    hardware.LastHardwareText = NoControllerText(env.Language);
    return true;
  }
  if (settings.VexioActive) {
    DetectVexio(settings, hardware, env);
    // Tested again because DetectVexio clears the flag when the card fails; control then falls
    // through to the COM ports.
    if (settings.VexioActive) {
      connection.Card = std::make_unique<CardTransport>();
      connection.Transport = connection.Card.get();
      connection.Drain = connection.Card.get();
      return true;
    }
  }
  // Any value other than 1 counts as COM1, so the switch to the other port below can only give 0
  // or 1.
  settings.ComPort = settings.ComPort == 1 ? 1 : 0;
  bool open = OpenComm(connection, env.Ports, settings.ComPort);
  if (!open) {
    // Kept for the message before the setting changes: with COM1 busy, configured is 1, ComPort
    // becomes 1 and the message names COM1 and COM2.
    const int configured = settings.ComPort + 1;
    settings.ComPort = static_cast<std::uint8_t>(1 - settings.ComPort);
    if (!OpenComm(connection, env.Ports, settings.ComPort)) {
      env.Messages.ShowMessage(MsgKind::Error, MsgButtons::Ok, EditOnlyMessage(env.Language));
      return false;
    }
    env.Messages.ShowMessage(MsgKind::Error, MsgButtons::Ok,
                             PortBusyMessage(env.Language, configured, settings.ComPort + 1));
  }
  // Made only once one of the two ports is open, on the Comm that OpenComm opened.
  connection.Serial = std::make_unique<SerialTransport>(connection.Comm);
  connection.Transport = connection.Serial.get();
  connection.Drain = connection.Serial.get();
  return true;
}

// Needs the settings as SelectPort left them, since VexioActive decides between card and port.
void CloseTransport(const TransportSettings& settings, TransportEnvironment& env, ControllerConnection& connection) {
  if (connection.Counting) {
    // Nothing was opened; the counts stay readable.
  } else if (settings.VexioActive && connection.Card) {
    // A ring that does not drain in time is only reported; the exchange below still runs, so
    // shutdown cannot hang on the card.
    if (!connection.Card->WaitTransmitEmpty(env.DrainLimitMs))
      env.Messages.ShowMessage(MsgKind::Error, MsgButtons::Ok, VexioStuckMessage(env.Language));
    ReadVexioCardNumber(env.Bus, settings.VexioAddressIndex);
  } else {
    // Also reached in an edit-only run, in which neither port could be opened.
    connection.Comm.Close();
  }
  // Only the borrowed pointers are dropped; the transport objects live on until the connection is
  // destroyed.
  connection.Transport = nullptr;
  connection.Drain = nullptr;
}

std::string PortIoErrorText(const PortIoStatus& status, UiLanguage language) {
  // Each format below holds exactly one %s, even where the sentence needs no detail, because one
  // call at the end serves them all. A new case must set a format too, or null would reach
  // snprintf.
  const char* format = nullptr;
  switch (status.error) {
    case PortIoError::None: return {};
    case PortIoError::UnknownBackend:
      format = PickText(language,
                        "lumora.ini: [VEXIO] Backend=%s ist unbekannt.\rErlaubt sind none, hardware und simulated.",
                        "lumora.ini: [VEXIO] Backend=%s is not known.\rUse none, hardware or simulated.",
                        "lumora.ini: [VEXIO] Backend=%s is onbekend.\rGebruik none, hardware of simulated.");
      break;
    case PortIoError::BadSetting:
      format = PickText(language, "lumora.ini: [VEXIO] %s ist ungültig.", "lumora.ini: [VEXIO] %s is not valid.",
                        "lumora.ini: [VEXIO] %s is ongeldig.");
      break;
    case PortIoError::HardwareUnsupported:
      format = PickText(language, "Direkter Zugriff auf die Ports der VEXIO-Karte ist nur auf x86-PCs möglich.%s",
                        "Direct access to the VEXIO card's ports exists only on x86 PCs.%s",
                        "Directe toegang tot de poorten van de VEXIO-kaart bestaat alleen op x86-pc's.%s");
      break;
    case PortIoError::HardwareNotPermitted:
      format = PickText(language,
                        "Kein Zugriff auf die Ports der VEXIO-Karte (%s).\rDas Programm braucht dafür das Recht "
                        "CAP_SYS_RAWIO.",
                        "No access to the VEXIO card's ports (%s).\rThe program needs the CAP_SYS_RAWIO "
                        "privilege for this.",
                        "Geen toegang tot de poorten van de VEXIO-kaart (%s).\rHet programma heeft daarvoor het "
                        "recht CAP_SYS_RAWIO nodig.");
      break;
    case PortIoError::HardwareUnavailable:
      format =
          PickText(language, "Kein Zugriff auf die Ports der VEXIO-Karte:\r%s",
                   "No access to the VEXIO card's ports:\r%s", "Geen toegang tot de poorten van de VEXIO-kaart:\r%s");
      break;
    case PortIoError::ControllerUnavailable:
      format = PickText(language, "Die simulierte VEXIO-Karte erreicht ihr Steuergerät nicht:\r%s",
                        "The simulated VEXIO card cannot reach its controller:\r%s",
                        "De gesimuleerde VEXIO-kaart bereikt haar besturing niet:\r%s");
      break;
    case PortIoError::SimulatedCardMissing:
      format = PickText(language,
                        "Dieses Programm hat keine simulierte VEXIO-Karte;\rlumora.ini: [VEXIO] "
                        "Backend=simulated wird übergangen.%s",
                        "This program has no simulated VEXIO card;\rlumora.ini: [VEXIO] Backend=simulated "
                        "is ignored.%s",
                        "Dit programma heeft geen gesimuleerde VEXIO-kaart;\rlumora.ini: [VEXIO] "
                        "Backend=simulated wordt genegeerd.%s");
      break;
  }
  // The first call only measures, so a detail of any length fits. The second writes its
  // terminating zero over the string's own, hence size + 1. A negative result, which reports an
  // error, gives an empty text.
  const int n = std::snprintf(nullptr, 0, format, status.detail.c_str());
  std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, format, status.detail.c_str());
  return text;
}

}  // namespace lumora
