// lmr32's command line, read before any window exists: --help and
// --version answer at once, a missing display is told in one line, and a
// wrong option is a usage error (exit status 2), never a show name.
#pragma once

#include <string>
#include <vector>

#include "base/ui_language.h"

namespace lumora {

struct Lmr32Options {
  bool help = false;
  bool version = false;
  bool dumpGrid = false;           // print the grid's texts and end
  std::string grabFile;            // save a picture of the window there and end
  int grabAfterMs = 800;           // ... this long after the start
  bool play = false;               // switch the projectors active and play once started
  int clockSource = -1;            // this run's clock source (show/clock_source.h), -1 the configured one
  std::string waveFile;            // this run's wave file, as if chosen in the File menu
  std::string ltcDevice;           // this run follows LTC from here (TC ext, autoplay); empty: as configured
  std::string ltcOffset;           // ... with this offset (HH:MM:SS:FF); empty: as configured
  bool noController = false;       // rehearse without a controller, whatever lumora.ini says
  bool projection = false;         // open the projection window once started
  std::vector<std::string> shows;  // the first is loaded at start
  std::string error;               // a usage error, in English words of the option
};

// args without the program name. Qt's own options are expected to be gone
// already, except where noted by the caller.
Lmr32Options ParseLmr32Arguments(const std::vector<std::string>& args);

// True when args (the raw command line) ask for --help or --version, so
// that the answer comes before Qt looks for a display.
bool AsksForHelpOrVersion(const std::vector<std::string>& args);

std::string Lmr32HelpText(UiLanguage lang);
std::string Lmr32VersionText(const char* version);
// "lmr32: ..." for a usage error, with the pointer to --help.
std::string Lmr32UsageErrorText(UiLanguage lang, const std::string& error);

// Whether Qt will find a display: platform is what -platform or
// QT_QPA_PLATFORM names (empty when neither does; a list separated by ';'
// is tried in order), display and wayland the two variables (nullptr or
// empty when unset). Platforms that need no display (offscreen, minimal,
// vnc, ...) always have one.
bool HasDisplay(const std::string& platform, const char* display, const char* wayland);
// The one line lmr32 prints when there is none.
std::string NoDisplayText(UiLanguage lang);

}  // namespace lumora
