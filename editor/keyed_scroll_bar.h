// A scroll bar that the keyboard moves the way its thumb looks: the arrows
// a small step (Left and Up back, Right and Down on), Page Up and Page
// Down a large step, Home and End to its ends. The toolkit's own scroll
// bar turns the arrows of a horizontal bar round and takes no focus; this
// one takes the focus from a click and from Tab.
#pragma once

#include <QScrollBar>

namespace lumora {

class KeyedScrollBar : public QScrollBar {
 public:
  KeyedScrollBar(Qt::Orientation orientation, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace lumora
