// What a cue does to the projector state: the one rule behind the five
// places that follow a show cue by cue. The controller mirror (EncodeCue),
// its replay (ResyncController), the software mirror (SoftwareEncodeCue),
// the projector model (ApplyCue) and its replay (ReplayTo) all hold the
// same five masks and sixteen slide positions and all change them through
// ApplyCueEffect. They agree on almost everything; where one of them has to
// differ, the rule names that path at the place, and says why.
//
// Commands are not made here: each encoder compares the state before and
// after the rule and sends what its controller needs for the change.
#pragma once

#include <array>
#include <cstdint>

#include "show/cue_record.h"

namespace lumora {

inline constexpr int ProjectorCount = 16;
// Slide positions form a ring 0..80.
inline constexpr int SlideRing = 81;
// Relays exist only for A-C, E-G, I-K and M-O.
inline constexpr std::uint16_t RelayLetters = 0x7777;

// Bit n of a mask is the projector (or relay) with the letter 'A' + n.
constexpr bool InMask(std::uint16_t mask, int projector) { return ((mask >> projector) & 1u) != 0; }

// The state a cue acts on. Bit n of a mask is the projector 'A' + n.
struct ProjectorState {
  std::uint16_t LampMask = 0;
  std::uint16_t SnapMask = 0;
  std::uint16_t PulseMask = 0;
  std::uint16_t RelayMask = 0;
  std::uint16_t EstbMask = 0;
  std::array<std::uint8_t, ProjectorCount> SlideNumber{};

  bool operator==(const ProjectorState&) const = default;
};

// The five places that apply cues.
enum class CuePath {
  Controller,   // EncodeCue: the hardware controller, one cue after the other
  Resync,       // ResyncController: the hardware controller's state replayed from the start
  Software,     // SoftwareEncodeCue: the software controller of WAVE mode
  Model,        // ApplyCue: what the audience sees, as the display passes the cue
  ModelReplay,  // ReplayTo: what the audience sees, replayed from the start after a jump
};

// The ring position `steps` changes before `slide`; always 0..80.
std::uint8_t SlideBack(std::uint8_t slide, unsigned steps);
// The ring position `steps` changes after `slide`; always 0..80.
std::uint8_t SlideForward(std::uint8_t slide, unsigned steps);
// Where a TRAY, VOLT, ZOOM, BACK or NEXT cue leaves a projector that was at
// `slide`: BACK and NEXT step on the ring, the others take Param as it is.
std::uint8_t SlideAfterCue(std::uint8_t slide, const CueRecord& cue);

// Applies cue to state as `path` sees it. `lit` holds the projectors whose
// lamp counts as on for the slide change of a DISS (those going dark move
// on one slide); the first form takes the state's LampMask for it. Blank
// cues and types above 15 change nothing.
void ApplyCueEffect(ProjectorState& state, const CueRecord& cue, CuePath path, std::uint16_t lit);
inline void ApplyCueEffect(ProjectorState& state, const CueRecord& cue, CuePath path) {
  ApplyCueEffect(state, cue, path, state.LampMask);
}

}  // namespace lumora
