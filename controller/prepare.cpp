/*
 * Brings the link and the projector model to one cue index, so that controller and display agree.
 * Prepare finds the index from the show clock, switching on takes the caller's row; both resync
 * the link, then replay the model.
 */
#include "controller/prepare.h"
#include "show/show_time.h"

#include <algorithm>

namespace lumora {

std::uint16_t PrepareProjectors(ControllerLink& link, PrepareContext& ctx, std::span<const CueRecord> records,
                                std::uint16_t cue_count) {
  ctx.Drain.WaitTransmitEmpty(TransmitDrainLimitMs);
  // Read after the wait, which takes time; an earlier reading could pick a cue already past.
  const ShowTime now = ShowTimeOfCounter(ctx.Clock.ReadCounter());
  const std::uint16_t count = static_cast<std::uint16_t>(std::min<std::size_t>(cue_count, records.size()));
  // Needs records in time order: with cues at 1, 2 and 3 s and the clock at 2 s, the index is 1.
  std::uint16_t index = 0;
  while (index < count && records[index].Time < now) ++index;
  ctx.Positions.SetSendIndex(index);
  ctx.Positions.SetDisplayIndex(index);
  ResyncController(link, records, cue_count, index);
  ReplayTo(ctx.Model, records, cue_count, index);
  return index;
}

void SwitchProjectorsOn(ControllerLink& link, ProjectorModel& model, std::span<const CueRecord> records,
                        std::uint16_t cue_count, std::uint16_t current_row, std::uint8_t timecode_input,
                        std::uint8_t tc_tolerance) {
  link.ProjectorsActive = true;
  ResetController(link, timecode_input, tc_tolerance);
  ClearModel(model);
  ResyncController(link, records, cue_count, current_row);
  ReplayTo(model, records, cue_count, current_row);
}

bool SwitchProjectorsOff(ControllerLink& link, TransmitDrain& drain) {
  link.ProjectorsActive = false;
  return ReleaseController(link, drain);
}

}  // namespace lumora
