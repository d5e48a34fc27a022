/*
 * Shows a strip that stands in for a title bar and turns clicks on its four buttons into one
 * signal carrying the button's number. The bar does not minimise or close anything itself; that is
 * left to whoever connects to buttonClicked. Only moving the window is started here. Numbers 3 to
 * 6 become array places 0 to 3, in the constructor and in Button alike.
 */
#include "shell/caption_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

namespace lumora {

CaptionBar::CaptionBar(QWidget* parent) : QWidget(parent), caption_(new QLabel(this)) {
  setObjectName(QStringLiteral("KSTransForm1"));
  setFixedHeight(22);
  // A child widget does not paint its Window colour by itself; without this the blue would not
  // show.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0, 0, 128));
  setPalette(pal);

  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  font.setBold(true);
  caption_->setObjectName(QStringLiteral("CaptionText"));
  caption_->setFont(font);
  SetActive(true);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 1, 2, 1);
  layout->setSpacing(0);
  layout->addWidget(caption_);
  layout->addStretch(1);

  // The order must follow CaptionButton: place 0 is number 3, minimise, and place 3 is number 6,
  // close.
  const QStyle::StandardPixmap glyphs[4] = {QStyle::SP_TitleBarMinButton, QStyle::SP_TitleBarNormalButton,
                                            QStyle::SP_TitleBarMaxButton, QStyle::SP_TitleBarCloseButton};
  for (int i = 0; i < 4; ++i) {
    int number = i + 3;
    auto* b = new QToolButton(this);
    b->setObjectName(QStringLiteral("KSTransForm1Button%1").arg(number));
    b->setIcon(style()->standardIcon(glyphs[i]));
    b->setFixedSize(20, 18);
    // A click must not take the keyboard focus away from the widget being worked in.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(false);
    if (i == 3) layout->addSpacing(3);  // the close button stands apart
    layout->addWidget(b);
    // The number is captured by value, since the loop's variable is gone when the click comes.
    connect(b, &QToolButton::clicked, this, [this, number] { emit buttonClicked(static_cast<CaptionButton>(number)); });
    buttons_[i] = b;
  }
}

void CaptionBar::SetCaption(const QString& text) { caption_->setText(text); }
QString CaptionBar::Caption() const { return caption_->text(); }

void CaptionBar::SetActive(bool active) {
  QPalette pal = caption_->palette();
  pal.setColor(QPalette::WindowText, active ? Qt::white : Qt::black);
  caption_->setPalette(pal);
}

// Gives nullptr for a number outside 3 to 6, which a cast can produce; 5 gives buttons_[2].
QToolButton* CaptionBar::Button(CaptionButton button) const {
  const int number = static_cast<int>(button);
  return (number >= 3 && number <= 6) ? buttons_[number - 3] : nullptr;
}

void CaptionBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // The handle is null until the window has a native one. From here the window system carries
    // out the drag.
    if (QWindow* w = window()->windowHandle()) w->startSystemMove();
  }
  QWidget::mousePressEvent(event);
}

}  // namespace lumora
