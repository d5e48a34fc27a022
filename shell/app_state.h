// Program-wide state of the shell, one instance owned by the program entry
// and passed by reference to the windows and commands that use it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ui_language.h"

namespace lumora {

// Left, top and height the caption bar's restore button returns to.
struct RestoreBounds {
  int Left = 0;
  int Top = 0;
  int Height = 0;
};

struct ShellState {
  UiLanguage Language = UiLanguage::English;
  RestoreBounds Restore;
  std::int32_t CadenzFrequency = 44100;
  std::array<std::uint8_t, 4001> FillerBuffer{};  // zero bytes the dispatcher sends as pacing
  bool TransportAvailable = false;                // false: edit-only
  bool PlayMode = false;                          // commands that do nothing in Play mode look here
  std::string WaveFileName;                       // empty when none was chosen
  std::vector<std::string> Arguments;             // command line after the program name
};

}  // namespace lumora
