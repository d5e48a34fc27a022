// The words of the controller's command language, written once for both
// encoders that speak it: the hardware path (controller_commands.h) and the
// stream to the software controller (software_stream.h). A command is its
// letter and fixed-width uppercase hex fields; the framing (CR, NUL filler)
// is the hardware path's business.
#pragma once

#include <cstdint>
#include <string>

#include "base/hex_digits.h"

namespace lumora::command {

inline constexpr char Timecode = 'G';         // Gitt: time-code input and tolerance
inline constexpr char Alternate = 'H';        // Hmmmmr: toggle lamps at a rate
inline constexpr char Dissolve = 'I';         // Immmmr: toggle, dark ones move on a slide
inline constexpr char Fade = 'J';             // Jmmmmrl: fade to a level; Jmmmm00 stops
inline constexpr char Pulse = 'K';            // Kmmmmde: pulse, dark and light phase
inline constexpr char StopPulse = 'L';        // Lmmmm: stop pulsing
inline constexpr char Relays = 'M';           // Mmmmm: the relays to exactly this mask
inline constexpr char FreeRate = 'N';         // Nvv: the rate of rate digit 0
inline constexpr char SetSlide = 'O';         // Opss: slide position, no move; Op: home
inline constexpr char MoveSlide = 'P';        // Ppss: move to the slide now
inline constexpr char Release = 'Q';          // Q: release the projectors
inline constexpr char Lamps = 'R';            // Rmmmm: the lamps to exactly this mask
inline constexpr char Snap = 'S';             // Smmmm: SNAP to exactly this mask
inline constexpr char TimecodeStart = 'T';    // Thhhhhh: generate time code; "TFFFFF" stops
inline constexpr char Memory = 'X';           // Xhhhh: memory directory and upload openings
inline constexpr char Telegram = 'Y';         // Ytaabb: one control telegram
inline constexpr char TimecodeOptions = '[';  // [itt: the options dialog's time-code settings
inline constexpr char Standby = '\\';         // \mmmm: ESTB to exactly this mask

}  // namespace lumora::command

namespace lumora {

// v as exactly `digits` uppercase hex digits (higher bits dropped).
std::string Hex(unsigned v, int digits);

// letter + the mask as four hex digits ("S0003").
std::string MaskCommand(char letter, std::uint16_t mask);
// letter + the projector's digit + value as two hex digits ("P20C").
std::string SlideCommand(char letter, int projector, std::uint8_t value);

}  // namespace lumora
