/*
 * Shows the projectors' picture in a window of its own. While the window is visible a timer calls
 * Redraw, which asks the picture source for the state, has ComposePicture draw it into frame_ and
 * keeps a copy in picture_; paintEvent only puts that copy on the screen. New cues, layouts and
 * slides are just stored and appear with the next Redraw, while a switch to or from full screen
 * redraws at once.
 */
#include "projection/projection_window.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace lumora {

namespace {

// The window draws at this rate while it is shown.
constexpr int FrameIntervalMs = 20;

constexpr LanguageText Title{"Projektion", "Projection", "Projectie"};
// %1: the screen's number, %2: its name.
constexpr LanguageText FullScreenOn{"Vollbild auf Bildschirm %1 (%2)", "Full screen on screen %1 (%2)",
                                    "Volledig scherm op beeldscherm %1 (%2)"};
constexpr LanguageText BackFromFullScreen{"Vollbild beenden (Esc)", "Leave full screen (Esc)",
                                          "Volledig scherm verlaten (Esc)"};

}  // namespace

ProjectionWindow::ProjectionWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("ProjectionWindow"));
  // Qt does not clear the background before a paint, so paintEvent has to fill the window itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  resize(960, 540);
  SetLanguage(language_);
  timer_.setInterval(FrameIntervalMs);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { Redraw(); });
  // A cache over an empty index, so that Redraw can use slides_ before any show has been set.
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

// Replaces the cues alone: the slide cache and the chosen layout stay, so slides already prepared
// are kept.
void ProjectionWindow::SetCues(std::vector<CueRecord> cues) { cues_ = std::move(cues); }

void ProjectionWindow::SetPictureSource(PictureSource source) { source_ = std::move(source); }

void ProjectionWindow::SetLanguage(UiLanguage language) {
  language_ = language;
  setWindowTitle(QString::fromUtf8(Pick(language, Title)));
}

void ProjectionWindow::Redraw() {
  // Composed in device pixels: a 960 x 540 window at a ratio of 1.5 gives a picture of 1440 x 810.
  const QSize size = this->size() * devicePixelRatioF();
  if (size.isEmpty()) return;
  // The source first: it may bring the show's new cues.
  const PictureState state = source_ ? source_() : PictureState{};
  frame_.Width = size.width();
  frame_.Height = size.height();
  // Without a chosen layout, one is worked out at every frame from the current cues and window
  // shape, so it follows both a resize and an edit.
  layout_ = chosen_layout_ ? *chosen_layout_
                           : DefaultLayout(ProjectorsUsed(cues_), static_cast<double>(frame_.Width) / frame_.Height);
  ComposePicture(state, layout_, *slides_, frame_);
  // The QImage constructor only wraps frame_'s buffer, which the next frame overwrites, so copy()
  // gives picture_ its own pixels. The row length is passed because the rows are packed, while
  // QImage would otherwise expect them aligned to 4 bytes.
  picture_ = QImage(frame_.Rgb.data(), frame_.Width, frame_.Height, frame_.Width * 3, QImage::Format_RGB888).copy();
  // Lets paintEvent draw at (0, 0) unscaled, one picture pixel to one device pixel.
  picture_.setDevicePixelRatio(devicePixelRatioF());
  update();
}

void ProjectionWindow::ShowFullScreenOn(QScreen* screen) {
  if (screen != nullptr) {
    // The native window exists only once created, and without it there is no handle to set the
    // screen on.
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

void ProjectionWindow::ToggleFullScreen() {
  if (isFullScreen()) {
    LeaveFullScreen();
  } else {
    // With no screen given, the window is not moved to another one first.
    ShowFullScreenOn(nullptr);
  }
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
  // Escape counts only in full screen; otherwise it goes on to QWidget like other keys.
  if (event->key() == Qt::Key_Escape && isFullScreen()) {
    LeaveFullScreen();
    return;
  }
  if (event->key() == FullScreenKey) {
    ToggleFullScreen();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ProjectionWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (int i = 0; i < screens.size(); ++i) {
    QScreen* screen = screens[i];
    QAction* a = menu.addAction(QString::fromUtf8(Pick(language_, FullScreenOn)).arg(i + 1).arg(screen->name()));
    a->setObjectName(QStringLiteral("FullScreenOn%1").arg(i + 1));
    connect(a, &QAction::triggered, this, [this, screen] { ShowFullScreenOn(screen); });
  }
  if (isFullScreen()) {
    menu.addSeparator();
    connect(menu.addAction(QString::fromUtf8(Pick(language_, BackFromFullScreen))), &QAction::triggered, this,
            [this] { LeaveFullScreen(); });
  }
  // Blocks until the menu closes, but its event loop keeps the timer running, so the picture goes
  // on moving behind it.
  menu.exec(event->globalPos());
}

void ProjectionWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  timer_.start();
}

void ProjectionWindow::hideEvent(QHideEvent* event) {
  // A hidden window composes no pictures; showEvent starts the timer again.
  timer_.stop();
  QWidget::hideEvent(event);
}

}  // namespace lumora
