// Building cue records in tests.
#pragma once

#include <cstdint>

#include "show/cue_record.h"

namespace lumora::test {

inline CueRecord Cue(CueType type, std::uint16_t target, std::uint8_t param = 0,
                     std::uint8_t level = 0, std::int32_t time = 0) {
  CueRecord c;
  c.Type = static_cast<std::uint8_t>(type);
  c.Time = time;
  c.Target = target;
  c.Param = param;
  c.Level = level;
  c.Comment.fill(' ');
  return c;
}

}  // namespace lumora::test
