/*
 * Builds the hardware texts: the one for no hardware is English unless the language is Dutch, the
 * card's pads to five digits.
 */
#include "controller/hardware_identity.h"

#include <cstdio>

namespace lumora {

std::string NoHardwareText(UiLanguage language) {
  return language == UiLanguage::Dutch ? "< geen hardware aanwezig >" : "< no Hardware present >";
}

std::string VexioCardText(std::uint16_t card_number) {
  char text[32];
  std::snprintf(text, sizeof text, "VEXIO No. %5.5d", static_cast<int>(card_number));
  return text;
}

}  // namespace lumora
