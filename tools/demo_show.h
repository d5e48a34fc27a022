// The demo show in docs/: about forty seconds for four projectors that use
// every cue type once at least, so that a new user can press Sync and Play
// against the stand-in controller and watch the projector display move.
#pragma once

#include <cstdint>
#include <vector>

#include "show/cue_table.h"

namespace lumora {

// Fills the table with the demo show (CueCount set, entry row blank).
void BuildDemoShow(CueTable& table);

}  // namespace lumora
