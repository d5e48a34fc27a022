// Where the main window goes at start, from the placement kept in
// lumora.ini. The file may hold anything (an edit by hand, a desktop that
// was larger, a damaged file): the arithmetic is wide, and a rectangle
// that makes no sense on the current screens is not used.
#pragma once

#include <cstdint>
#include <optional>

namespace lumora {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The "normal" rectangle as kept: left, top, right, bottom.
struct KeptPlacement {
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// The window's geometry for kept on a desktop whose screens span desktop;
// nothing when kept is empty, inside out, or larger than the desktop. A
// rectangle that lies wholly off the desktop (kept from a larger one) is
// moved to the desktop's top left corner, so it stays within reach.
std::optional<ScreenRect> UsablePlacement(const KeptPlacement& kept, const ScreenRect& desktop);

}  // namespace lumora
