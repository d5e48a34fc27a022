// The projection window in lmr32's composition, rehearsing without a
// controller: it opens from Tools / Projection and its key in every
// language, follows the grid cursor in Edit mode and the running clock in
// Play, and goes full screen and back. The show's slides are solid
// colours, so the centre of the picture says what is shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <QToolButton>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <string>

#include "controller/counting_transport.h"
#include "editor/cue_grid.h"
#include "projection/projection_window.h"
#include "shell/main_form.h"
#include "shell/program.h"
#include "tests/controller/cue_builder.h"
#include "tests/playback/wave_fixture.h"
#include "tests/shell/ui_fixture.h"
#include "tests/support/private_pulse.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t A = 0x0001, B = 0x0002;
using Rgb = std::array<int, 3>;

Rgb Centre(const QImage& img) {
  const QRgb p = img.pixel(img.width() / 2, img.height() / 2);
  return {qRed(p), qGreen(p), qBlue(p)};
}

std::string Text(const Rgb& c) {
  return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

class ProjectionInLmr32 : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    show_ = Path("show.LMR");
    // TRAY A+B to 1, A on at once at 1 s, DISS A+B at 3 s, ALTN A at 6 s.
    WriteShow(show_, {Cue(CueType::Tray, A | B, 1, 0, 0), Cue(CueType::Altn, A, 0, 0, 20),
                      Cue(CueType::Diss, A | B, 4, 0, 60), Cue(CueType::Altn, A, 0, 0, 120)});
    const fs::path slides = Path("show.slides");
    fs::create_directories(slides / "A");
    fs::create_directories(slides / "B");
    Solid(slides / "A/1.png", Qt::red);
    Solid(slides / "B/1.png", Qt::blue);
    Solid(slides / "A/2.png", Qt::green);
  }
  void TearDown() override {
    if (program) {
      program->Shell().Table().SetModified(false);
      program->Shell().Form().close();
      program.reset();
    }
    UiTest::TearDown();
  }
  static void Solid(const fs::path& file, QColor c) {
    QImage img(60, 40, QImage::Format_RGB888);
    img.fill(c);
    ASSERT_TRUE(img.save(QString::fromStdString(file.string())));
  }
  void WriteIni(const char* text) {
    QFile ini(home_.path() + QStringLiteral("/lumora.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text);
  }
  // lmr32's composition on the show, without a controller by lumora.ini
  // or by the run's own choice.
  Program& StartRehearsal(bool byIni, std::uint8_t clock = ClockSourceTcInt, const std::string& moreIni = "") {
    if (byIni) {
      WriteIni(("[Ports]\nController=none\n" + moreIni).c_str());
    } else {
      // Ports that do not exist: with a controller this is edit-only.
      WriteIni(("[Ports]\nCOM1=" + Path("no-com1") + "\nCOM2=" + Path("no-com2") + "\n" + moreIni).c_str());
    }
    program = std::make_unique<Program>(ProgramRun{.settingsFolder = home_.path(),
                                                   .shows = {show_},
                                                   .messages = &boxes_,
                                                   .clockSource = clock,
                                                   .noController = !byIni});
    program->Start(-1);
    program->Shell().Form().show();
    return *program;
  }
  ProjectionWindow& Window() { return *program->Projection().Window(); }
  Rgb Shown() {
    Window().Redraw();
    return Centre(Window().Picture());
  }

  std::string show_;
  std::unique_ptr<Program> program;
};

TEST_F(ProjectionInLmr32, WithoutAControllerSyncPlayAndEditRunAndThePictureFollowsTheClock) {
  const struct {
    const char* what;
    bool byIni;
    std::uint8_t clock;
  } cases[] = {{"[Ports] Controller=none, TC int", true, ClockSourceTcInt},
               {"--controller none, TC int", false, ClockSourceTcInt},
               {"[Ports] Controller=none, WAVE", true, ClockSourceWave}};
  for (const auto& c : cases) {
    const char* what = c.what;
    // WAVE plays into a sound server of the test's own, in real time.
    std::unique_ptr<testing::PrivatePulse> pulse;
    if (c.clock == ClockSourceWave) {
      pulse = std::make_unique<testing::PrivatePulse>(Path("pulse"));
      ASSERT_TRUE(pulse->Ready()) << what;
      setenv("PULSE_SERVER", ("unix:" + pulse->SocketPath()).c_str(), 1);
      ASSERT_TRUE(testing::WriteSound(Path("tone.wav"), testing::NoiseSamples(12 * 44100))) << what;
    }
    Program& p = StartRehearsal(c.byIni, c.clock, c.clock == ClockSourceWave ? "[Wave]\nOutput=pulse\n" : "");
    if (c.clock == ClockSourceWave) {
      ASSERT_TRUE(p.Wave().UseWaveFile(Path("tone.wav"))) << what;
    }
    EXPECT_TRUE(boxes_.Shown().empty()) << what << ": " << boxes_.Shown().at(0).text;
    ASSERT_NE(p.RehearsalLink(), nullptr) << what;
    TMainForm& f = p.Shell().Form();
    EXPECT_TRUE(f.Button("BtnPlay")->isEnabled()) << what;
    EXPECT_TRUE(f.Button("BtnSync")->isEnabled()) << what;
    EXPECT_FALSE(f.Entries().Memoryfuncs->isEnabled()) << what << ": nothing answers a memory exchange";
    EXPECT_EQ(f.MessageBar()->text().toStdString(), "No show controller (rehearsal)") << what;
    EXPECT_EQ(p.Shell().Hardware().LastHardwareText, "No show controller (rehearsal)") << what << ": the about box";

    f.Entries().EntryProjection->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window())) << what;
    PlaybackEngine& engine = *p.Playback().Engine();
    p.Playback().PressSyncAndPlay();
    EXPECT_TRUE(engine.ProjectorsActive()) << what;
    EXPECT_TRUE(engine.Playing()) << what;
    // The clock runs from the cursor's row 0; the window's own frames show
    // A's slide once A is on, the two mixed while the dissolve runs (only
    // the clock's picture has that; the cursor's rows are at rest), then B's.
    const struct {
      const char* what;
      std::function<bool(const Rgb&)> seen;
    } moments[] = {{"A's red", [](const Rgb& px) { return px == Rgb{255, 0, 0}; }},
                   {"red and blue mixed", [](const Rgb& px) { return px[0] > 60 && px[2] > 60 && px[1] == 0; }},
                   {"B's blue", [](const Rgb& px) { return px == Rgb{0, 0, 255}; }}};
    for (const auto& m : moments) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return m.seen(Centre(Window().Picture())); }, 9000))
          << what << ": waiting for " << m.what << ", shown " << Text(Centre(Window().Picture())) << " at clock "
          << engine.Clock().Now();
    }
    // B's alone from 5 s on; WAVE's counter follows the sound at the
    // display's ticks, up to 200 ms behind the frame's own reading.
    EXPECT_GE(engine.Clock().Now(), 96) << what << ": the show clock ran (show steps)";
    EXPECT_GT(p.RehearsalLink()->CommandsDropped(), 4u) << what << ": Sync and the cues were sent and counted";

    engine.BtnEditClick(Sender::Button);
    EXPECT_FALSE(engine.Playing()) << what;
    engine.SetProjectorsActive(false);
    EXPECT_FALSE(engine.ProjectorsActive()) << what;
    EXPECT_TRUE(boxes_.Shown().empty()) << what << ": " << boxes_.Shown().at(0).text;
    TearDown();
    unsetenv("PULSE_SERVER");
    pulse.reset();
    SetUp();
  }
}

TEST_F(ProjectionInLmr32, SteppingTheGridChangesThePicture) {
  Program& p = StartRehearsal(true);
  p.Projection().Open();
  CueGrid& grid = *p.Shell().Form().MGrid();
  const struct {
    int row;
    Rgb centre;
  } steps[] = {{0, {0, 0, 0}}, {2, {255, 0, 0}}, {3, {0, 0, 255}}, {1, {0, 0, 0}}, {4, {0, 255, 255}}, {2, {255, 0, 0}}};
  for (const auto& s : steps) {
    grid.SetCurrentCell(s.row, 1);
    EXPECT_EQ(Shown(), s.centre) << "before row " << s.row << ", shown " << Text(Shown());
  }
  // An edit shows at once: the first cue's tray now brings empty slots.
  p.Shell().Table()[0].Param = 0;
  grid.SetCurrentCell(2, 1);
  EXPECT_EQ(Shown(), (Rgb{0, 0, 0})) << "after the edit: " << Text(Shown());
}

// The show's slide choice file names the screens: A alone on the left
// half, B on the right; a file that is no layout is told, and the pairs
// are shown.
TEST_F(ProjectionInLmr32, TheShowsScreenLayoutIsUsedAndABadOneIsTold) {
  std::ofstream(Path("sides.ini")) << "[Screen1]\nProjectors=A\nLeft=0\nTop=0\nWidth=0.5\nHeight=1\n"
                                      "[Screen2]\nProjectors=B\nLeft=0.5\nTop=0\nWidth=0.5\nHeight=1\n";
  std::ofstream(Path("show.slides.ini")) << "[Slides]\nLayout=sides.ini\n";
  Program& p = StartRehearsal(true);
  p.Projection().Open();
  p.Shell().Form().MGrid()->SetCurrentCell(2, 1);
  Window().Redraw();
  const QImage& img = Window().Picture();
  const QRgb left = img.pixel(img.width() / 4, img.height() / 2);
  const QRgb right = img.pixel(img.width() * 3 / 4, img.height() / 2);
  EXPECT_EQ((Rgb{qRed(left), qGreen(left), qBlue(left)}), (Rgb{255, 0, 0})) << "A on the left";
  EXPECT_EQ((Rgb{qRed(right), qGreen(right), qBlue(right)}), (Rgb{0, 0, 0})) << "B dark on the right";
  p.Shell().Table().SetModified(false);
  program->Shell().Form().close();
  program.reset();

  std::ofstream(Path("show.slides.ini")) << "[Slides]\nLayout=show.LMR\n";
  Program& again = StartRehearsal(true);
  again.Projection().Open();
  again.Shell().Form().MGrid()->SetCurrentCell(2, 1);
  EXPECT_EQ(Shown(), (Rgb{255, 0, 0})) << "the pairs: A+B share the centre screen";
  const std::string bar = again.Shell().Form().MessageBar()->text().toStdString();
  EXPECT_NE(bar.find("Screen layout"), std::string::npos) << bar;
}

// While the preview dialog is open the picture follows its moves (one
// projector alone bright), not the grid's row; closed, the row's again.
TEST_F(ProjectionInLmr32, ThePreviewsMovesShowWhileItIsOpen) {
  Program& p = StartRehearsal(true);
  p.Projection().Open();
  TMainForm& f = p.Shell().Form();
  f.MGrid()->SetCurrentCell(2, 1);
  ASSERT_EQ(Shown(), (Rgb{255, 0, 0})) << "A alone before row 2: " << Text(Shown());
  bool seenB = false;
  bool dialogShown = false;
  QTimer::singleShot(0, &f, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    dialogShown = dialog != nullptr;
    // The window's own frames, while the modal dialog runs its loop.
    seenB = QTest::qWaitFor([&] { return Centre(Window().Picture()) == Rgb{0, 0, 255}; }, 9000);
    if (dialog) dialog->close();
  });
  emit f.previewClicked(1);  // the letter B in the status display
  EXPECT_TRUE(dialogShown);
  EXPECT_TRUE(seenB) << "B alone in the preview; shown " << Text(Centre(Window().Picture()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Centre(Window().Picture()) == Rgb{255, 0, 0}; }, 3000))
      << "the row's picture after the preview; shown " << Text(Centre(Window().Picture()));
}

TEST_F(ProjectionInLmr32, MenuEntryAndKeyInEachLanguageAndFullScreenAndBack) {
  const struct {
    const char* locale;
    const char* entry;
    const char* title;
  } languages[] = {{"de_DE.UTF-8", "Projektion", "Projektion"},
                   {"en_GB.UTF-8", "Projection", "Projection"},
                   {"nl_NL.UTF-8", "Projectie", "Projectie"}};
  for (const auto& l : languages) {
    qputenv("LC_ALL", l.locale);
    Program& p = StartRehearsal(true);
    TMainForm& f = p.Shell().Form();
    QAction* entry = f.Entries().EntryProjection;
    EXPECT_EQ(entry->text().toStdString(), l.entry) << l.locale;
    EXPECT_TRUE(entry->isEnabled()) << l.locale;
    EXPECT_TRUE(f.PopupTools()->actions().contains(entry)) << l.locale << ": in the Tools menu";

    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f)) << l.locale;
    QTest::keyClick(&f, ProjectionWindow::FullScreenKey);
    ProjectionWindow& w = Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w)) << l.locale << ": the key opens the window";
    EXPECT_EQ(w.windowTitle().toStdString(), l.title) << l.locale;
    EXPECT_FALSE(w.isFullScreen()) << l.locale;

    // The same key takes it to full screen and back; Esc back as well.
    for (Qt::Key back : {ProjectionWindow::FullScreenKey, Qt::Key_Escape}) {
      QTest::keyClick(&w, ProjectionWindow::FullScreenKey);
      EXPECT_TRUE(QTest::qWaitFor([&] { return w.isFullScreen(); }, 2000)) << l.locale;
      const QSize screen = w.screen()->geometry().size();
      EXPECT_TRUE(QTest::qWaitFor([&] { return w.Picture().size() == screen; }, 2000))
          << l.locale << ": the picture fills the screen";
      QTest::keyClick(&w, back);
      EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isFullScreen(); }, 2000)) << l.locale;
      EXPECT_TRUE(w.isVisible()) << l.locale;
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace lumora::test
