// What the program knows of the hardware it talks to: the type and version
// a controller reported, the VEXIO card's number, and the text the about
// box shows. One instance for the run, owned by the application; set by
// the transport choice at start-up and by the controller's G replies.
#pragma once

#include <cstdint>
#include <string>

#include "base/ui_language.h"

namespace lumora {

// HardwareType of a run over the VEXIO card.
inline constexpr std::uint16_t VexioHardwareType = 4;

struct HardwareIdentity {
  std::uint16_t HardwareType = 0;
  std::uint16_t HardwareVersion = 0;
  std::uint16_t VexioCardNumber = 0;
  std::string LastHardwareText;  // set to NoHardwareText at start
};

// "< no Hardware present >" (Dutch "< geen hardware aanwezig >").
std::string NoHardwareText(UiLanguage language);
// "VEXIO No. 01234": the card number with five digits.
std::string VexioCardText(std::uint16_t card_number);

}  // namespace lumora
