// The one folder of the program's own files (LUMORA.CFG, lumora.ini):
// $LUMORA_HOME if set, else $XDG_CONFIG_HOME/lumora, else ~/.config/lumora.
// Header-only, so that every library that needs it (the core, the shared
// port-I/O library) takes the same rule without linking another.
#pragma once

#include <cstdlib>
#include <string>

namespace lumora {

inline std::string SettingsDir() {
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
  };
  if (std::string home = env("LUMORA_HOME"); !home.empty()) return home;
  if (std::string xdg = env("XDG_CONFIG_HOME"); !xdg.empty()) return xdg + "/lumora";
  return env("HOME") + "/.config/lumora";
}

}  // namespace lumora
