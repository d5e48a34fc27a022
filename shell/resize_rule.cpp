/*
 * Widens the grid columns and the gauge spacing from the window width alone, in integer arithmetic
 * and without stored state.
 */
#include "shell/resize_rule.h"

namespace lumora {

ResizeLayout ComputeResizeLayout(int windowWidth) {
  ResizeLayout layout{BaseColumnWidths, 25};
  if (windowWidth <= BaseWindowWidth) return layout;
  int extra = windowWidth - BaseWindowWidth;
  int rest = 0;
  for (int w : BaseColumnWidths) rest += w;
  for (int i = 0; i < GridColumns; ++i) {
    // Dividing by the base widths still to come makes the last share exact: 300 extra pixels start
    // with 300 * 14 / 590 = 7.
    int share = extra * BaseColumnWidths[i] / rest;
    layout.columnWidths[i] = BaseColumnWidths[i] + share;
    extra -= share;
    rest -= BaseColumnWidths[i];
  }
  layout.gaugeStep = (windowWidth - BaseWindowWidth) / 15 + 25;
  return layout;
}

}  // namespace lumora
