#include "projection/projection_window.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace lumora {

namespace {

// The window draws at this rate while it is shown.
constexpr int FrameIntervalMs = 20;

}  // namespace

ProjectionWindow::ProjectionWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("ProjectionWindow"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  resize(960, 540);
  timer_.setInterval(FrameIntervalMs);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { Redraw(); });
  slides_ = std::make_unique<SlideCache>(SlideIndex(), SlideCache::Complaint{});
}

ProjectionWindow::~ProjectionWindow() = default;

void ProjectionWindow::SetShow(std::vector<CueRecord> cues, const std::string& slide_folder,
                               std::optional<ScreenLayout> layout, SlideCache::Complaint complain) {
  cues_ = std::move(cues);
  chosen_layout_ = std::move(layout);
  // Nothing of the old show's slides is of use for the new one.
  slides_ = std::make_unique<SlideCache>(SlideIndex(slide_folder), std::move(complain));
}

void ProjectionWindow::SetPictureSource(PictureSource source) { source_ = std::move(source); }

void ProjectionWindow::Redraw() {
  const QSize size = this->size() * devicePixelRatioF();
  if (size.isEmpty()) return;
  frame_.Width = size.width();
  frame_.Height = size.height();
  layout_ = chosen_layout_ ? *chosen_layout_
                           : DefaultLayout(ProjectorsUsed(cues_), static_cast<double>(frame_.Width) / frame_.Height);
  const PictureState state = source_ ? source_() : PictureState{};
  ComposePicture(state, layout_, *slides_, frame_);
  picture_ = QImage(frame_.Rgb.data(), frame_.Width, frame_.Height, frame_.Width * 3, QImage::Format_RGB888).copy();
  picture_.setDevicePixelRatio(devicePixelRatioF());
  update();
}

void ProjectionWindow::ShowFullScreenOn(QScreen* screen) {
  if (screen != nullptr) {
    if (!windowHandle()) create();
    windowHandle()->setScreen(screen);
    setGeometry(screen->geometry());
  }
  showFullScreen();
  Redraw();
}

void ProjectionWindow::LeaveFullScreen() {
  if (!isFullScreen()) return;
  showNormal();
  Redraw();
}

void ProjectionWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (picture_.isNull()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  painter.drawImage(QPoint(0, 0), picture_);
}

void ProjectionWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && isFullScreen()) {
    LeaveFullScreen();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ProjectionWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  timer_.start();
}

void ProjectionWindow::hideEvent(QHideEvent* event) {
  timer_.stop();
  QWidget::hideEvent(event);
}

}  // namespace lumora
