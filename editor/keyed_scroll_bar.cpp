/*
 * Translates keys into the toolkit's own slider actions, so that range limits and change signals
 * stay with the base class.
 */
#include "editor/keyed_scroll_bar.h"

#include <QKeyEvent>

namespace lumora {

KeyedScrollBar::KeyedScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
  setFocusPolicy(Qt::StrongFocus);
}

void KeyedScrollBar::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: triggerAction(SliderSingleStepSub); break;
    case Qt::Key_Right:
    case Qt::Key_Down: triggerAction(SliderSingleStepAdd); break;
    case Qt::Key_PageUp: triggerAction(SliderPageStepSub); break;
    case Qt::Key_PageDown: triggerAction(SliderPageStepAdd); break;
    case Qt::Key_Home: triggerAction(SliderToMinimum); break;
    case Qt::Key_End: triggerAction(SliderToMaximum); break;
    // Returns before accept(), so that the base class decides whether a key it was handed counts
    // as handled.
    default: QScrollBar::keyPressEvent(event); return;
  }
  event->accept();
}

}  // namespace lumora
