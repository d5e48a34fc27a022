// lmrtool config: the settings that start-up takes from a LUMORA.CFG.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "show/config.h"
#include "tools/subcommand.h"

namespace lumora::tool {
namespace {

// What keeps path from being read as a configuration file, in words; empty
// when it is a readable regular file.
std::string WhatIsWrong(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? "does not exist" : errno == EACCES ? "permission denied" : std::strerror(errno);
  }
  if (S_ISDIR(st.st_mode)) return "is a folder";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  // Non-blocking, as the program reads it: nothing here may hang.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == EACCES ? "permission denied" : std::strerror(errno);
  ::close(fd);
  return {};
}

struct RangeNote {
  const char* name;
  unsigned value;
  unsigned highest;
  const char* sent;        // what the controller makes of the value as it stands
  const char* dialogSets;  // the value the options dialog shows and sets instead
};

int RunConfig(const std::vector<std::string>& args) {
  if (args.size() > 1 || (args.size() == 1 && !args[0].empty() && args[0][0] == '-')) {
    std::cerr << "lmrtool config: expected at most one FILE. Try 'lmrtool config --help'.\n";
    return 2;
  }
  const std::string path = args.empty() ? ConfigFilePath() : args[0];
  Settings settings;
  const ConfigReadResult read = ReadConfig(settings, path);
  if (const std::string wrong = WhatIsWrong(path); !wrong.empty()) {
    std::cerr << "lmrtool config: " << path << " " << wrong << "; the defaults apply.\n";
  } else if (!read.headerMatched) {
    std::cerr << "lmrtool config: " << path << " is no LUMORA configuration file; the defaults apply.\n";
  }
  // The other settings cannot leave their ranges: the reading keeps only
  // the bits that count. These two are taken as they stand and go to the
  // controller so; the options dialog has no control for such a value and
  // shows the highest it has, which its OK and Save then set.
  const RangeNote notes[] = {
      {"TimecodeInput", settings.TimecodeInput, 2, ", which knows only 0 (Auto), 1 (Digital) and 2 (Analog)",
       "2 (Analog)"},
      {"TcTolerance", settings.TcTolerance, 60, " as a tolerance of that many seconds", "60"},
  };
  for (const RangeNote& r : notes) {
    if (r.value > r.highest) {
      std::cerr << "lmrtool config: " << r.name << "=" << r.value << " is out of range (0 to " << r.highest
                << "); the program sends it as it stands to the controller" << r.sent
                << ", until OK or Save in the options dialog sets it to " << r.dialogSets
                << "; Save also stores that.\n";
    }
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

const Register Config({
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
    "Booleans are 0 or 1. A file that is missing, unreadable, a folder or not a\n"
    "regular file, or one with another header, gives the defaults, as at start;\n"
    "a note on stderr says what is wrong. A value outside its range is printed\n"
    "as it stands, with a note on stderr saying what the program does with it:\n"
    "it goes to the controller unchanged until the options dialog, which\n"
    "shows the nearest value it has (60 s, Analog), is closed with OK or Save.\n",
    RunConfig,
});

}  // namespace
}  // namespace lumora::tool
