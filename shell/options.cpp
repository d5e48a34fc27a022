/*
 * Carries settings into the dialog's values and back, bringing numbers into range in both
 * directions, so an out-of-range number is corrected rather than passed on.
 */
#include "shell/options.h"

#include <algorithm>
#include <cstdio>

namespace lumora {

std::string ToleranceText(int tolerance) {
  if (tolerance <= 0) return "0.3s";
  char buf[16];
  // The cap at 99 keeps the text three characters wide: 5 gives " 5s", 150 gives "99s".
  std::snprintf(buf, sizeof buf, "%2ds", std::min(tolerance, 99));
  return buf;
}

int SpinDown(int value) { return value > 0 ? value - 1 : value; }
int SpinUp(int value, int max) { return value < max ? value + 1 : value; }

OptionValues OptionsFromSettings(const Settings& settings, int openComPort) {
  OptionValues v;
  v.TimecodeInput = std::min<int>(settings.TimecodeInput, 2);
  v.SecBox = settings.TimeFormatSeconds ? 1 : 0;
  // An active card hides the open port; otherwise a port number above 1 shows as COM2.
  v.ComBox = settings.VexioActive ? 2 : std::clamp(openComPort, 0, 1);
  v.Autoplay = settings.Autoplay;
  v.Tolerance = std::min<int>(settings.TcTolerance, MaxTcTolerance);
  v.ClockSource = settings.ClockSource & 3;
  // The mask wraps where ApplyOptions clamps: 9 becomes 1 here, but 7 there.
  v.AddressIndex = settings.VexioAddressIndex & 7;
  return v;
}

void ApplyOptions(const OptionValues& v, Settings& settings) {
  settings.TimecodeInput = static_cast<std::uint8_t>(std::clamp(v.TimecodeInput, 0, 2));
  settings.TimeFormatSeconds = v.SecBox == 1;
  // VexioActive, which OptionsFromSettings reads, stays untouched, so this choice alone does not
  // alter what it returns.
  settings.VexioChosen = v.ComBox == 2;
  if (v.ComBox == 0 || v.ComBox == 1) settings.ComPort = static_cast<std::uint8_t>(v.ComBox);
  settings.Autoplay = v.Autoplay;
  settings.TcTolerance = static_cast<std::uint8_t>(std::clamp(v.Tolerance, 0, MaxTcTolerance));
  settings.ClockSource = static_cast<std::uint8_t>(v.ClockSource & 3);
  settings.VexioAddressIndex = static_cast<std::uint8_t>(std::clamp(v.AddressIndex, 0, MaxVexioAddressIndex));
}

}  // namespace lumora
