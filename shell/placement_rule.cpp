#include "shell/placement_rule.h"

namespace lumora {

std::optional<ScreenRect> UsablePlacement(const KeptPlacement& k, const ScreenRect& desktop) {
  // Every value came from a 32-bit key; 64 bits hold their differences.
  const std::int64_t width = k.right - k.left;
  const std::int64_t height = k.bottom - k.top;
  if (width <= 0 || height <= 0) return std::nullopt;
  if (desktop.width <= 0 || desktop.height <= 0) return std::nullopt;
  if (width > desktop.width || height > desktop.height) return std::nullopt;
  const std::int64_t dx0 = desktop.x, dy0 = desktop.y;
  const std::int64_t dx1 = dx0 + desktop.width, dy1 = dy0 + desktop.height;
  std::int64_t left = k.left, top = k.top;
  const bool meets = left < dx1 && left + width > dx0 && top < dy1 && top + height > dy0;
  if (!meets) {
    left = dx0;
    top = dy0;
  }
  // Within the desktop's reach now, so every value fits an int.
  return ScreenRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace lumora
