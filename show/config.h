// The settings and their file LUMORA.CFG: a 29-byte header and one byte
// per setting, 42 bytes in all, read once at start and written when the
// options dialog saves. The file and lumora.ini live in LumoraHomeDir().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lumora {

// The program's settings; one instance, owned by the application.
struct Settings {
  bool TimeFormatSeconds = false;      // seconds form of show times
  std::uint8_t ComPort = 0;            // 0 = COM1, 1 = COM2
  bool VexioActive = false;            // this run talks to the VEXIO card
  bool VexioChosen = false;            // the options dialog chose the card for the next start
  std::uint8_t VexioAddressIndex = 0;  // into VexioAddressTable, 0..7
  std::uint8_t TimecodeInput = 0;      // 0 Auto, 1 Digital, 2 Analog
  std::uint8_t TcTolerance = 0;        // 0 = 0.3 s, n = n seconds
  bool Autoplay = false;               // Play/Edit follow external timecode
  std::uint8_t ClockSource = 0;        // show/clock_source.h
  std::uint8_t Spare = 0;              // kept from the file and written back
};

inline constexpr std::array<std::uint16_t, 8> VexioAddressTable = {0x370, 0x360, 0x350, 0x340,
                                                                   0x330, 0x320, 0x310, 0x300};

// "LUMORA Configuration File!" CR LF ^Z.
inline constexpr std::array<std::uint8_t, 29> ConfigHeader = {'L', 'U', 'M', 'O', 'R', 'A', ' ',  'C',  'o', 'n',
                                                              'f', 'i', 'g', 'u', 'r', 'a', 't',  'i',  'o', 'n',
                                                              ' ', 'F', 'i', 'l', 'e', '!', 0x0D, 0x0A, 0x1A};
inline constexpr std::size_t ConfigRecordSize = 13;
inline constexpr std::size_t ConfigFileSize = ConfigHeader.size() + ConfigRecordSize;  // 42
inline constexpr const char* ConfigFileName = "LUMORA.CFG";

// The folder of LUMORA.CFG and lumora.ini: $LUMORA_HOME if set, else
// $XDG_CONFIG_HOME/lumora, else ~/.config/lumora (empty variables count
// as unset). Not created here.
std::string LumoraHomeDir();
// LumoraHomeDir()/LUMORA.CFG.
std::string ConfigFilePath();

struct ConfigReadResult {
  bool fileFound = false;
  bool headerMatched = false;  // settings were taken from the file
};

// Takes the settings from a file's bytes, as ReadConfig does.
ConfigReadResult DecodeConfig(Settings& settings, const std::uint8_t* data, std::size_t size);

// Reads the settings from path. First TcTolerance, TimeFormatSeconds,
// ComPort, TimecodeInput, VexioActive and ClockSource are reset to their
// defaults (VexioAddressIndex, Autoplay, VexioChosen and Spare are left as
// they are). Then, when the file exists and its header matches, every
// setting byte the file holds is taken; a file shorter than 42 bytes
// leaves the settings it lacks as they were. A missing file or a header
// that differs leaves the defaults, without a message.
//
// It does nothing else: start-up stops the show clock when headerMatched,
// enables the memory functions when VexioActive is false and passes
// VexioAddressTable[VexioAddressIndex] to the card driver.
ConfigReadResult ReadConfig(Settings& settings, const std::string& path);
inline ConfigReadResult ReadConfig(Settings& settings) { return ReadConfig(settings, ConfigFilePath()); }

// The port code byte: 3 when the card is chosen, else the code of the last
// identified hardware type (the card's own type counting as 0).
std::uint8_t PortCode(const Settings& settings, int lastHardwareType);

// The 42 bytes WriteConfig writes.
std::array<std::uint8_t, ConfigFileSize> EncodeConfig(const Settings& settings, int lastHardwareType);

// Replaces the file at path with the settings, creating its folder when
// needed. False with the system's reason when it cannot be written; an
// existing file then keeps its content.
bool WriteConfig(const Settings& settings, int lastHardwareType, const std::string& path, std::string* reason);
inline bool WriteConfig(const Settings& settings, int lastHardwareType, std::string* reason) {
  return WriteConfig(settings, lastHardwareType, ConfigFilePath(), reason);
}

}  // namespace lumora
