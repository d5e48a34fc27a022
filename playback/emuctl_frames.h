// The data-track frames of the software controller in libemuctl.
#pragma once

#include "emuctl/emuctl.h"
#include "playback/data_track.h"

namespace lumora {

class EmuctlFrames final : public DataTrackFrames {
 public:
  void Get25(std::uint8_t* frame) override { EMUCTL_GET25(frame); }
};

}  // namespace lumora
