// The cues of the cue table as the controller functions take them: records
// 0..CueCount, the entry row included, together with table.CueCount().
#pragma once

#include <span>

#include "show/cue_table.h"

namespace lumora {

inline std::span<const CueRecord> CueSpan(const CueTable& table) {
  return {&table[0], static_cast<std::size_t>(table.CueCount()) + 1};
}

}  // namespace lumora
