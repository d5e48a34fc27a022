/*
 * Translates the settings to and from the fixed byte layout of LUMORA.CFG. Reading fetches the
 * bytes and hands them to DecodeConfig, which resets some settings before it looks at the header;
 * writing builds the whole image with EncodeConfig and then replaces the file. The two directions
 * are not mirror images for the port code: it is written from VexioChosen but read into
 * VexioActive, so a choice of card takes effect when the file is next read.
 */
#include "show/config.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/durable_file.h"
#include "base/settings_dir.h"

namespace lumora {

namespace {

// "LUMORA.CFG" gives ".", "/LUMORA.CFG" gives "/", and "/a/LUMORA.CFG" gives "/a".
std::string ParentDir(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string LumoraHomeDir() { return SettingsDir(); }

std::string ConfigFilePath() { return LumoraHomeDir() + "/" + ConfigFileName; }

ConfigReadResult DecodeConfig(Settings& s, const std::uint8_t* data, std::size_t size) {
  ConfigReadResult result;
  result.fileFound = true;
  s.TcTolerance = 0;
  s.TimeFormatSeconds = false;
  s.ComPort = 0;
  s.TimecodeInput = 0;
  s.VexioActive = false;
  s.ClockSource = 0;
  if (size < ConfigHeader.size() || !std::equal(ConfigHeader.begin(), ConfigHeader.end(), data)) {
    return result;
  }
  result.headerMatched = true;
  const std::uint8_t* rec = data + ConfigHeader.size();
  // The header check above keeps the subtraction from wrapping, and bytes past the record are
  // ignored. A 35-byte file supplies record bytes 0 to 5, so the card address, Autoplay and Spare
  // keep the caller's values while ClockSource stays at its reset value.
  const std::size_t have = std::min(size - ConfigHeader.size(), ConfigRecordSize);
  // Byte by byte, so a short file keeps what it does not hold.
  for (std::size_t i = 0; i < have; ++i) {
    const std::uint8_t b = rec[i];
    switch (i) {
      case 0: s.TimeFormatSeconds = b != 0; break;
      case 3: s.ComPort = b & 1; break;
      case 5: s.VexioActive = b == 3; break;
      // The remainder keeps the index inside VexioAddressTable; a stored 9 becomes 1.
      case 7: s.VexioAddressIndex = b % 8; break;
      case 8: s.Spare = b; break;
      case 9: s.TimecodeInput = b; break;
      case 10: s.TcTolerance = b; break;
      case 11: s.Autoplay = b != 0; break;
      case 12: s.ClockSource = b % 4; break;
      default: break;  // bytes 1, 2, 4 and 6 carry nothing
    }
  }
  return result;
}

ConfigReadResult ReadConfig(Settings& settings, const std::string& path) {
  // A file that exists but cannot be read counts as one whose header
  // differs: the defaults stay.
  std::vector<std::uint8_t> bytes;
  const bool found = PathExists(path);
  if (found) ReadFileBytes(path, ConfigFileSize, bytes, nullptr, nullptr);
  ConfigReadResult result = DecodeConfig(settings, bytes.data(), bytes.size());
  // DecodeConfig reports a file even for the empty buffer of a missing one, so the real answer is
  // put in afterwards.
  result.fileFound = found;
  return result;
}

std::uint8_t PortCode(const Settings& s, int lastHardwareType) {
  if (s.VexioChosen) return 3;
  static constexpr std::array<std::uint8_t, 9> codes = {0, 0, 1, 2, 3, 6, 5, 7, 8};
  // The double remainder brings negative types into range too: -1 selects entry 8, code 8. Type 4
  // has code 3 and is therefore written as 0.
  const std::uint8_t code = codes[static_cast<std::size_t>(((lastHardwareType % 9) + 9) % 9)];
  // The card's own type would read back as "card active"; over a serial
  // line it is written as 0.
  return code == 3 ? 0 : code;
}

std::array<std::uint8_t, ConfigFileSize> EncodeConfig(const Settings& s, int lastHardwareType) {
  std::array<std::uint8_t, ConfigFileSize> out{};
  std::copy(ConfigHeader.begin(), ConfigHeader.end(), out.begin());
  std::uint8_t* rec = out.data() + ConfigHeader.size();
  rec[0] = s.TimeFormatSeconds ? 1 : 0;
  rec[1] = 0xFF;
  rec[2] = 0xFF;
  rec[3] = s.ComPort;
  rec[4] = 0;
  rec[5] = PortCode(s, lastHardwareType);
  rec[6] = 1;
  rec[7] = s.VexioAddressIndex % 8;
  rec[8] = s.Spare;
  rec[9] = s.TimecodeInput;
  rec[10] = s.TcTolerance;
  rec[11] = s.Autoplay ? 1 : 0;
  rec[12] = s.ClockSource;
  return out;
}

bool WriteConfig(const Settings& settings, int lastHardwareType, const std::string& path, std::string* reason) {
  // The folder must exist before the file can be put into it.
  if (!MakeDirectories(ParentDir(path), reason)) return false;
  const auto bytes = EncodeConfig(settings, lastHardwareType);
  return ReplaceFileDurably(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), "", reason);
}

}  // namespace lumora
