// The projection window on the offscreen platform: it draws what its
// picture source says (a grid row stepped through, a clock running), and
// goes full screen and back.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "projection/projection_window.h"
#include "tests/controller/cue_builder.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using test::Cue;

constexpr std::uint16_t A = 0x0001, B = 0x0002;

// The application lives in main (below), so that it goes before Qt's own
// statics at exit; a test needs nothing more than that it exists.
void EnsureApp() { ASSERT_NE(QCoreApplication::instance(), nullptr); }

using Rgb = std::array<int, 3>;
Rgb Centre(const QImage& img) {
  const QRgb p = img.pixel(img.width() / 2, img.height() / 2);
  return {qRed(p), qGreen(p), qBlue(p)};
}

class ProjectionWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    dir_ = fs::temp_directory_path() / ("lumora-window-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "A");
    fs::create_directories(dir_ / "B");
    Solid("A/1.png", {255, 0, 0});
    Solid("B/1.png", {0, 0, 255});
    Solid("A/2.png", {0, 255, 0});
    // TRAY A+B to 1, A on at once at 1 s, DISS A+B over 2 s at 3 s, ALTN A at 6 s.
    cues_ = {Cue(CueType::Tray, A | B, 1, 0, 0), Cue(CueType::Altn, A, 0, 0, 20), Cue(CueType::Diss, A | B, 4, 0, 60),
             Cue(CueType::Altn, A, 0, 0, 120)};
    window = std::make_unique<ProjectionWindow>();
    window->resize(300, 200);
    window->SetShow(cues_, dir_.string());
  }
  void TearDown() override {
    window.reset();
    fs::remove_all(dir_);
  }
  void Solid(const std::string& name, QColor c) {
    QImage img(60, 40, QImage::Format_RGB888);
    img.fill(c);
    ASSERT_TRUE(img.save(QString::fromStdString((dir_ / name).string())));
  }
  fs::path dir_;
  std::vector<CueRecord> cues_;
  std::unique_ptr<ProjectionWindow> window;
};

TEST_F(ProjectionWindowTest, SteppingTheGridChangesThePicture) {
  std::size_t row = 0;
  window->SetPictureSource([&] { return PictureBeforeRow(cues_, row); });
  const struct {
    std::size_t row;
    Rgb centre;
  } steps[] = {{0, {0, 0, 0}}, {1, {0, 0, 0}}, {2, {255, 0, 0}}, {3, {0, 0, 255}}, {4, {0, 255, 255}}, {2, {255, 0, 0}}};
  for (const auto& s : steps) {
    row = s.row;
    window->Redraw();
    EXPECT_EQ(window->Picture().size(), QSize(300, 200));
    EXPECT_EQ(Centre(window->Picture()), s.centre) << "before row " << s.row;
  }
}

TEST_F(ProjectionWindowTest, ThePictureFollowsARunningClock) {
  double now = 0;
  ShowTimeline timeline(cues_);
  window->SetPictureSource([&] { return timeline.At(now); });
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const struct {
    double t;
    Rgb centre;
  } moments[] = {{0.5, {0, 0, 0}}, {2, {255, 0, 0}}, {4, {188, 0, 188}}, {5.5, {0, 0, 255}}, {6.5, {0, 255, 255}}};
  for (const auto& m : moments) {
    now = m.t;
    // The window's own timer draws the new moment.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Centre(window->Picture()) == m.centre; }, 2000))
        << "at " << m.t << " s the centre is " << Centre(window->Picture())[0] << "," << Centre(window->Picture())[1]
        << "," << Centre(window->Picture())[2];
  }
  window->hide();
}

TEST_F(ProjectionWindowTest, FullScreenOnAScreenAndBackWithEsc) {
  window->SetPictureSource([&] { return PictureBeforeRow(cues_, 2); });
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QScreen* screen = QGuiApplication::screens().front();
  window->ShowFullScreenOn(screen);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->isFullScreen(); }, 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->Picture().size() == screen->geometry().size(); }, 2000))
      << "the picture fills the screen";
  EXPECT_EQ(Centre(window->Picture()), (Rgb{255, 0, 0}));
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isFullScreen(); }, 2000));
  // Esc in a window that is not full screen changes nothing.
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_FALSE(window->isFullScreen());
  EXPECT_TRUE(window->isVisible());
  window->hide();
}

// The context menu offers full screen on each connected screen, as for a
// digital projector beside the desktop's own screen. Run with two screens
// by the test projection_window_two_screens (LUMORA_TWO_SCREENS set).
TEST_F(ProjectionWindowTest, TwoScreensFullScreenOnEachFromTheContextMenuAndBack) {
  if (qEnvironmentVariableIsEmpty("LUMORA_TWO_SCREENS")) GTEST_SKIP() << "run with two screens only";
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2) << "the offscreen platform's two screens";
  window->SetLanguage(UiLanguage::German);
  window->SetPictureSource([&] { return PictureBeforeRow(cues_, 2); });
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  for (int i = 0; i < 2; ++i) {
    QString offered;
    // The menu runs its own loop; the entry is chosen from inside it.
    QTimer::singleShot(0, window.get(), [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      if (auto* entry = menu->findChild<QAction*>(QStringLiteral("FullScreenOn%1").arg(i + 1))) {
        offered = entry->text();
        entry->trigger();
      }
      menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), window->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(window.get(), &event);
    EXPECT_EQ(offered.toStdString(), "Vollbild auf Bildschirm " + std::to_string(i + 1) + " (" +
                                         screens[i]->name().toStdString() + ")");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isFullScreen(); }, 2000)) << "screen " << i + 1;
    EXPECT_EQ(window->screen(), screens[i]) << "screen " << i + 1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->geometry() == screens[i]->geometry(); }, 2000))
        << "screen " << i + 1 << ": the window covers it";
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Picture().size() == screens[i]->geometry().size(); }, 2000))
        << "screen " << i + 1 << ": the picture fills it";
    EXPECT_EQ(Centre(window->Picture()), (Rgb{255, 0, 0})) << "screen " << i + 1;
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isFullScreen(); }, 2000)) << "screen " << i + 1;
  }
  window->hide();
}

}  // namespace
}  // namespace lumora

// Cards draw text and windows need a screen: a GUI application on the
// offscreen platform unless one is chosen.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
