// The main window's own caption bar: a blue strip with the caption at the
// left and four buttons at the right, numbered as the window's handler
// knows them: 3 minimise, 4 restore, 5 maximise, 6 close. Dragging the
// strip moves the window.
#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace lumora {

// The four buttons by their numbers.
enum class CaptionButton : int { Minimize = 3, Restore = 4, Maximize = 5, Close = 6 };

class CaptionBar : public QWidget {
  Q_OBJECT
 public:
  explicit CaptionBar(QWidget* parent);
  void SetCaption(const QString& text);
  QString Caption() const;
  // Black caption text when the window is not the active one.
  void SetActive(bool active);
  QToolButton* Button(CaptionButton button) const;

 signals:
  void buttonClicked(lumora::CaptionButton button);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QLabel* caption_;
  QToolButton* buttons_[4];
};

}  // namespace lumora
