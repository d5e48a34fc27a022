// How the main window shares its width among the grid's columns and
// spaces the sixteen projector gauges. Up to 628 pixels the base layout
// stays; every pixel beyond is handed out to the columns in proportion to
// their base widths, the last column taking what rounding leaves.
#pragma once

#include <array>

namespace lumora {

inline constexpr int GridColumns = 11;
inline constexpr std::array<int, GridColumns> BaseColumnWidths{14, 56, 14, 44, 140, 38, 34, 44, 160, 36, 10};
inline constexpr int BaseWindowWidth = 628;

struct ResizeLayout {
  std::array<int, GridColumns> columnWidths;
  int gaugeStep;  // horizontal distance between two projectors
};

ResizeLayout ComputeResizeLayout(int windowWidth);

// Left edges of projector i's gauge and letter label, and of its
// slide-number label.
inline int GaugeLeft(int step, int i) { return step * i + 10; }
inline int TrayLabelLeft(int step, int i) { return step * i + 8; }

}  // namespace lumora
