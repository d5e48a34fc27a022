// The two cue indices of the playback dispatch, as PrepareProjectors sets
// them. The playback engine owns the indices and implements this.
#pragma once

#include <cstdint>

namespace lumora {

class CuePositions {
 public:
  virtual ~CuePositions() = default;
  // The next cue whose commands are to be queued.
  virtual void SetSendIndex(std::uint16_t index) = 0;
  // The next cue the show has not yet passed; the grid row follows it.
  virtual void SetDisplayIndex(std::uint16_t index) = 0;
};

}  // namespace lumora
