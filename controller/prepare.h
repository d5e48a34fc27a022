// Bringing controller and display to the show clock: Prepare (Play start,
// Sync while playing, the cadenz "P" button) and switching "projectors
// active" on and off.
#pragma once

#include <cstdint>
#include <span>

#include "controller/controller_commands.h"
#include "controller/cue_positions.h"
#include "controller/projector_model.h"
#include "controller/show_clock.h"
#include "controller/transmit_drain.h"
#include "show/cue_record.h"

namespace lumora {

// What Prepare works on besides the controller link.
struct PrepareContext {
  ProjectorModel& Model;
  ShowClock& Clock;
  TransmitDrain& Drain;
  CuePositions& Positions;
};

// Waits for an empty transmit queue, takes the first cue not earlier than
// the show clock (cue_count when there is none) as send and display
// position, resyncs the controller and replays the model to it. Returns that
// index.
std::uint16_t PrepareProjectors(ControllerLink& link, PrepareContext& ctx, std::span<const CueRecord> records,
                                std::uint16_t cue_count);

// "Projectors active" on: Reset, the model cleared, then Resync and replay to
// the grid's current row. (When playing, the caller follows with Prepare.)
void SwitchProjectorsOn(ControllerLink& link, ProjectorModel& model, std::span<const CueRecord> records,
                        std::uint16_t cue_count, std::uint16_t current_row, std::uint8_t timecode_input,
                        std::uint8_t tc_tolerance);

// "Projectors active" off: the switch goes off first, then Release.
// Returns false when the queue did not drain in time (the release went out).
bool SwitchProjectorsOff(ControllerLink& link, TransmitDrain& drain);

}  // namespace lumora
