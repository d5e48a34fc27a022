// The options dialog's rules without its widgets: the limits of its two
// spin buttons, the tolerance text, and how the
// dialog's values become the settings.
#pragma once

#include <cstdint>
#include <string>

#include "show/clock_source.h"
#include "show/config.h"

namespace lumora {

inline constexpr int MaxTcTolerance = 60;
inline constexpr int MaxVexioAddressIndex = 7;

// "0.3s" for 0, else "%2ds" (' 5s', '60s').
std::string ToleranceText(int tolerance);

// One spin-button press: down stops at 0, up at max.
int SpinDown(int value);
int SpinUp(int value, int max);

// What the dialog shows and returns.
struct OptionValues {
  int TimecodeInput = 0;  // TcinBox index
  int SecBox = 0;         // 1: seconds form
  int ComBox = 0;         // 0 COM1, 1 COM2, 2 VEXIO
  bool Autoplay = false;
  int Tolerance = 0;     // 0..60
  int ClockSource = 0;   // 0..3
  int AddressIndex = 0;  // 0..7
};

// The dialog's starting values. openComPort is the COM port in use (0 or 1).
OptionValues OptionsFromSettings(const Settings& settings, int openComPort);
// OK and Save: the values into the settings. The port choice applies at
// the next start only (through the file), so ComPort changes only for a
// COM port and VexioChosen says whether the card was chosen.
void ApplyOptions(const OptionValues& values, Settings& settings);

}  // namespace lumora
