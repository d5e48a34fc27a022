// lmrtool config: the settings that start-up takes from a LUMORA.CFG.
#include <iostream>
#include <string>

#include "show/config.h"
#include "tools/subcommand.h"

namespace lumora::tool {
namespace {

int RunConfig(const std::vector<std::string>& args) {
  if (args.size() > 1 || (args.size() == 1 && !args[0].empty() && args[0][0] == '-')) {
    std::cerr << "lmrtool config: expected at most one FILE. Try 'lmrtool config --help'.\n";
    return 2;
  }
  const std::string path = args.empty() ? ConfigFilePath() : args[0];
  Settings settings;
  const ConfigReadResult read = ReadConfig(settings, path);
  if (!read.fileFound) {
    std::cerr << "lmrtool config: " << path << " does not exist; the defaults apply.\n";
  } else if (!read.headerMatched) {
    std::cerr << "lmrtool config: " << path << " is no LUMORA configuration file; the defaults apply.\n";
  }
  const auto b = [](bool v) { return v ? "1" : "0"; };
  const auto n = [](unsigned v) { return std::to_string(v); };
  std::cout << "TimeFormatSeconds=" << b(settings.TimeFormatSeconds) << "\n"
            << "ComPort=" << n(settings.ComPort) << "\n"
            << "VexioActive=" << b(settings.VexioActive) << "\n"
            << "VexioAddressIndex=" << n(settings.VexioAddressIndex) << "\n"
            << "TimecodeInput=" << n(settings.TimecodeInput) << "\n"
            << "TcTolerance=" << n(settings.TcTolerance) << "\n"
            << "Autoplay=" << b(settings.Autoplay) << "\n"
            << "ClockSource=" << n(settings.ClockSource) << "\n";
  return std::cout ? 0 : 1;
}

const Register kConfig({
    "config",
    "print the settings a LUMORA.CFG holds",
    "Usage: lmrtool config [FILE]\n"
    "Prints the settings that Lumora takes at start from the configuration\n"
    "file FILE (default: LUMORA.CFG in $LUMORA_HOME, else\n"
    "$XDG_CONFIG_HOME/lumora, else ~/.config/lumora), one Name=value a line:\n"
    "TimeFormatSeconds, ComPort (0 = COM1, 1 = COM2), VexioActive,\n"
    "VexioAddressIndex (0..7 for 0x370 down to 0x300), TimecodeInput\n"
    "(0 Auto, 1 Digital, 2 Analog), TcTolerance (0 = 0.3 s, else seconds),\n"
    "Autoplay and ClockSource (0 TC ext, 1 TC int, 2 WAVE, 3 cadenz AV).\n"
    "Booleans are 0 or 1. A missing file or one with another header gives the\n"
    "defaults, as at start; a note on stderr says so.\n",
    RunConfig,
});

}  // namespace
}  // namespace lumora::tool
