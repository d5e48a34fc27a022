#include "shell/resize_rule.h"

namespace lumora {

ResizeLayout ComputeResizeLayout(int windowWidth) {
  ResizeLayout layout{kBaseColumnWidths, 25};
  if (windowWidth <= kBaseWindowWidth) return layout;
  int extra = windowWidth - kBaseWindowWidth;
  int rest = 0;
  for (int w : kBaseColumnWidths) rest += w;
  for (int i = 0; i < kGridColumns; ++i) {
    int share = extra * kBaseColumnWidths[i] / rest;
    layout.columnWidths[i] = kBaseColumnWidths[i] + share;
    extra -= share;
    rest -= kBaseColumnWidths[i];
  }
  layout.gaugeStep = (windowWidth - kBaseWindowWidth) / 15 + 25;
  return layout;
}

}  // namespace lumora
