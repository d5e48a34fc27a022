// Building cue records in tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "show/cue_record.h"

namespace lumora::test {

inline CueRecord Cue(CueType type, std::uint16_t target, std::uint8_t param = 0, std::uint8_t level = 0,
                     std::int32_t time = 0) {
  CueRecord c;
  c.Type = static_cast<std::uint8_t>(type);
  c.Time = time;
  c.Target = target;
  c.Param = param;
  c.Level = level;
  c.Comment.fill(' ');
  return c;
}

// A controller or software mirror with the given masks and slide
// positions ({projector, slide} pairs); both kinds share these fields.
template <class MirrorT>
MirrorT MakeMirror(std::uint16_t lamp, std::uint16_t snap = 0, std::uint16_t pulse = 0, std::uint16_t relay = 0,
                   std::uint16_t estb = 0, std::vector<std::pair<int, int>> slides = {}) {
  MirrorT m;
  m.LampMask = lamp;
  m.SnapMask = snap;
  m.PulseMask = pulse;
  m.RelayMask = relay;
  m.EstbMask = estb;
  for (auto [p, s] : slides) m.SlideNumber[p] = static_cast<std::uint8_t>(s);
  return m;
}

}  // namespace lumora::test
