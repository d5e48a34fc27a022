// The main window as start-up leaves it: file-name and count panels, the
// grid's texts, the captions of the three languages, the resize rule and
// the caption bar's restore and maximise buttons.
#include <functional>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "platform/help_viewer.h"
#include "shell/main_form.h"
#include "show/grid_text.h"
#include "show/show_time.h"
#include "tests/shell/ui_fixture.h"

namespace lumora::test {
namespace {

QString Text(TMainForm& f, const char* name) { return f.findChild<QLabel*>(QLatin1String(name))->text(); }

// Reads the display text from the model, not from the painted view, so scrolling and column widths
// play no part. An invalid index gives an empty string, so check Rows before reading cells.
QString Cell(TMainForm& f, int row, int col) {
  auto* grid = f.findChild<QTableView*>(QStringLiteral("MGrid"));
  return grid->model()->index(row, col).data().toString();
}

// Counts the closing row too: an empty show has one row, three cues give four.
int Rows(TMainForm& f) { return f.findChild<QTableView*>(QStringLiteral("MGrid"))->model()->rowCount(); }

using MainWindowTest = UiTest;

TEST_F(MainWindowTest, WithoutAShowTheWindowShowsTheEmptyNewShow) {
  TMainForm& f = Start().Form();
  EXPECT_EQ(Text(f, "FileNameBar"), QStringLiteral(" NONAME.LMR"));
  EXPECT_EQ(Text(f, "CueanzBar"), QStringLiteral("[0000]"));
  // The time of day as hh:mm, nothing before or after it.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-2][0-9]:[0-5][0-9]$")).match(Text(f, "UhrPanel")).hasMatch())
      << Text(f, "UhrPanel").toStdString();
  // This is the closing row. Its type and duration cells hold blanks rather than empty strings, so
  // the number of blanks is compared too.
  ASSERT_EQ(Rows(f), 1);
  EXPECT_EQ(Cell(f, 0, 1), QStringLiteral(" 0:00.00"));
  EXPECT_EQ(Cell(f, 0, 3), QStringLiteral("    "));
  EXPECT_EQ(Cell(f, 0, 7), QStringLiteral("     "));
  EXPECT_EQ(Cell(f, 0, 9), QStringLiteral("0000"));
  auto* grid = f.findChild<QTableView*>(QStringLiteral("MGrid"));
  EXPECT_EQ(grid->currentIndex().column(), 1);
  // No transport in this build: edit-only, without the message.
  EXPECT_FALSE(f.Button("BtnPlay")->isEnabled());
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(MainWindowTest, AShowOnTheCommandLineIsLoadedIntoTheGrid) {
  std::string show = Path("Tour 1.LMR");
  // Cue times count twentieths of a second, and the first cue's 0x0003 is a bit mask that shows as
  // AB. The comment bytes are Latin-1; the literal is split after \xFC because the hex escape
  // would otherwise swallow the d and e behind it.
  WriteShow(show, {Cue(CueType::Diss, 20, 0x0003, "Start"),
                   Cue(CueType::Fade, 45, 0x0004,
                       "M\xFC"
                       "de"),
                   Cue(CueType::Ctrl, 2065, 3, "")});
  ShellProgram& p = Start({show});
  TMainForm& f = p.Form();
  EXPECT_EQ(Text(f, "FileNameBar"), QStringLiteral(" Tour 1.LMR"));
  EXPECT_EQ(Text(f, "CueanzBar"), QStringLiteral("[0003]"));
  ASSERT_EQ(Rows(f), 4);
  EXPECT_EQ(Cell(f, 0, 3), QStringLiteral("DISS"));
  EXPECT_EQ(Cell(f, 0, 4), QStringLiteral("AB"));
  // The duration is the distance to the next cue: 45 - 20 = 25 ticks, or 1.25 seconds.
  EXPECT_EQ(Cell(f, 0, 7), QStringLiteral("01.25"));
  EXPECT_EQ(Cell(f, 1, 8), QStringLiteral("Müde                "));
  // From 45 to 2065 is 2020 ticks, or 101 seconds, which does not fit two digits of seconds, so
  // stars fill the cell.
  EXPECT_EQ(Cell(f, 1, 7), QStringLiteral("**.**"));
  EXPECT_EQ(Cell(f, 2, 4), QStringLiteral("RC5  "));
  EXPECT_EQ(Cell(f, 3, 9), QStringLiteral("0003"));
  // Every cell is the show document's text for that cell.
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 11; ++col)
      EXPECT_EQ(Cell(f, row, col).toStdString(), CellText(p.Table(), row, col, false)) << row << "," << col;
  // Loading must leave the table unmodified, or closing would ask to save a show nobody has
  // edited.
  EXPECT_FALSE(p.Table().Modified());
}

// The name of the rejected file must not reach the name panel: after one error box the window
// stands as it does without an argument, with no cues and the default file name.
TEST_F(MainWindowTest, AFileThatIsNoShowIsRejectedAndTheTableStaysEmpty) {
  std::string bad = Path("notes.LMR");
  FILE* fp = std::fopen(bad.c_str(), "wb");
  std::fputs("LUMORA Data!  but not quite a show file ....", fp);
  std::fclose(fp);
  TMainForm& f = Start({bad}).Form();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "No LUMORA file.\rThe file does not begin with the signature of a Lumora file.");
  EXPECT_EQ(boxes_.Shown()[0].kind, MsgKind::Error);
  EXPECT_EQ(Text(f, "CueanzBar"), QStringLiteral("[0000]"));
  EXPECT_EQ(Text(f, "FileNameBar"), QStringLiteral(" NONAME.LMR"));
}

struct LanguageCase {
  const char* locale;
  const char* fileMenu;
  const char* blockMenu;
  const char* optionCaption;
  const char* openEntry;
  const char* backupEntry;
  const char* openHint;
  const char* source;
  const char* hardTitle;
  const char* noHardware;
};

// GoogleTest finds this by argument-dependent lookup and prints the locale of a failing case;
// without it the log would show the raw bytes of the struct.
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.locale; }

class LanguageTest : public UiTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageTest, CaptionsAndHintsFollowTheLocale) {
  const LanguageCase& c = GetParam();
  qputenv("LC_ALL", c.locale);
  ShellProgram& p = Start();
  TMainForm& f = p.Form();
  EXPECT_EQ(Text(f, "MenuDatei"), QString::fromUtf8(c.fileMenu));
  EXPECT_EQ(Text(f, "MenuBlock"), QString::fromUtf8(c.blockMenu));
  // Texts compared with a literal instead of a field are the same in all three languages: this
  // label, the Exit entry, the exit hint and the German hint on the count panel.
  EXPECT_EQ(Text(f, "MenuTool"), QStringLiteral("  Tools  "));
  EXPECT_EQ(f.Button("BtnOption")->text(), QString::fromUtf8(c.optionCaption));
  EXPECT_EQ(f.Entry("Laden")->text(), QString::fromUtf8(c.openEntry));
  EXPECT_EQ(f.Entry("BackupDateiladen1")->text(), QString::fromUtf8(c.backupEntry));
  EXPECT_EQ(f.Entry("Exit1")->text(), QStringLiteral("Exit"));
  EXPECT_EQ(f.Button("OpenBtn")->toolTip(), QString::fromUtf8(c.openHint));
  EXPECT_EQ(f.Button("ExitBtn")->toolTip(), QStringLiteral("Exit Lumora"));
  EXPECT_EQ(Text(f, "Source"), QString::fromUtf8(c.source));
  EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("CueanzBar"))->toolTip(), QStringLiteral("Anzahl Cues"));
  EXPECT_EQ(Text(f, "LblHardTitle"), QString::fromUtf8(c.hardTitle));
  EXPECT_EQ(p.Hardware().LastHardwareText, c.noHardware);
}

// The suffix of each test name is the first two letters of the locale: de, en and nl. GoogleTest
// wants unique names without dots or hyphens, so the full locale could not serve, and a second
// locale of the same language would clash.
INSTANTIATE_TEST_SUITE_P(
    ThreeLanguages, LanguageTest,
    ::testing::Values(
        LanguageCase{"de_DE.UTF-8", "  Datei  ", "  Blockfunktionen  ", "E", "&Datei öffnen", "Backup Datei laden...",
                     "Laden", "Clk Source:", "Last Hardware detected :", "< no Hardware present >"},
        LanguageCase{"en_US.UTF-8", "  File  ", "  Block Functions  ", "O", "Open file", "Open backup file...", "Open",
                     "Clk Source:", "Last Hardware detected :", "< no Hardware present >"},
        LanguageCase{"nl_NL.UTF-8", "  Bestand  ", "  Blokfunkties  ", "I", "bestand Openen", "Reservekopie openen",
                     "Openen", "Klok-bron:", "Laatst gedetecteerd:", "< geen hardware aanwezig >"}),
    [](const auto& param) { return std::string(param.param.locale).substr(0, 2); });

// Width 628 is the base size, and at 500 the columns and the gauge step stay as they are at 628.
// At 778 the 150 extra pixels go wholly to the columns, whose sum rises from 590 to 740, and the
// step grows by 150 / 15 = 10, from 25 to 35.
TEST_F(MainWindowTest, TheResizeRuleSharesTheExtraWidthAndSpacesTheGauges) {
  struct Case {
    int width;
    std::array<int, 11> columns;
    int step;
  };
  const Case cases[] = {
      {628, {14, 56, 14, 44, 140, 38, 34, 44, 160, 36, 10}, 25},
      {500, {14, 56, 14, 44, 140, 38, 34, 44, 160, 36, 10}, 25},
      {778, {17, 70, 17, 55, 176, 47, 42, 55, 202, 46, 13}, 35},
  };
  TMainForm& f = Start().Form();
  auto* grid = f.findChild<QTableView*>(QStringLiteral("MGrid"));
  for (const Case& c : cases) {
    f.resize(c.width, 434);
    // Delivers pending resize and layout events before anything is measured.
    QApplication::processEvents();
    ASSERT_EQ(f.width(), c.width);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(grid->columnWidth(i), c.columns[i]) << "width " << c.width << " col " << i;
    auto* g0 = f.findChild<QWidget*>(QStringLiteral("ProjectorGauge0"));
    auto* g15 = f.findChild<QWidget*>(QStringLiteral("ProjectorGauge15"));
    auto* t15 = f.findChild<QWidget*>(QStringLiteral("TrayLabel15"));
    // Gauge 0 stays at 10 whatever the width. With step 35 gauge 15 stands at 15 * 35 + 10 = 535
    // and its tray label two pixels further left, at 533.
    EXPECT_EQ(g0->x(), 10);
    EXPECT_EQ(g15->x(), 15 * c.step + 10) << c.width;
    EXPECT_EQ(t15->x(), 15 * c.step + 8) << c.width;
  }
}

// Button5 maximises and Button4 restores. Restoring brings back the position and the height but
// sets the width to 628, so the 700 chosen here does not return.
TEST_F(MainWindowTest, MaximiseThenRestoreReturnsToTheStoredBoundsWithWidth628) {
  TMainForm& f = Start().Form();
  f.setGeometry(40, 30, 700, 400);
  QApplication::processEvents();
  f.findChild<QToolButton*>(QStringLiteral("KSTransForm1Button5"))->click();
  QApplication::processEvents();
  QRect display = f.screen()->geometry();
  EXPECT_EQ(f.geometry(), QRect(0, 0, display.width(), display.height()));
  f.findChild<QToolButton*>(QStringLiteral("KSTransForm1Button4"))->click();
  QApplication::processEvents();
  EXPECT_EQ(f.geometry(), QRect(40, 30, 628, 400));
}

TEST_F(MainWindowTest, RestoreReturnsToTheBoundsOfTheStartOrOfTheLastMaximiseFromAnotherSize) {
  // The window starts where lumora.ini puts it.
  QFile ini(home_.path() + QStringLiteral("/lumora.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  // The right and bottom values are edges, not sizes: 733 - 33 gives the width 700 and 494 - 44
  // the height 450 that each round asserts after Start.
  ini.write("[MainForm]\nPlaceNormPosL=33\nPlaceNormPosT=44\nPlaceNormPosR=733\nPlaceNormPosB=494\n");
  ini.close();
  struct Case {
    const char* what;
    bool moveFirst;  // to (40, 30, 700, 400) before the buttons
    std::vector<int> buttons;
    QRect expected;
  };
  // Without a maximise before it, restore falls back on the bounds of the start, with the width
  // again set to 628. A maximise replaces those bounds with the ones the window had just before.
  const Case cases[] = {
      {"restore at once", false, {4}, QRect(33, 44, 628, 450)},
      {"maximise, restore", true, {5, 4}, QRect(40, 30, 628, 400)},
      // A second maximise finds the display's size and keeps the bounds.
      {"maximise twice, restore", true, {5, 5, 4}, QRect(40, 30, 628, 400)},
  };
  for (const Case& c : cases) {
    TMainForm& f = Start().Form();
    ASSERT_EQ(f.geometry(), QRect(33, 44, 700, 450)) << c.what;
    if (c.moveFirst) f.setGeometry(40, 30, 700, 400);
    QApplication::processEvents();
    for (int b : c.buttons) {
      f.findChild<QToolButton*>(QStringLiteral("KSTransForm1Button%1").arg(b))->click();
      QApplication::processEvents();
    }
    EXPECT_EQ(f.geometry(), c.expected) << c.what;
    // Shutdown would save this run's placement; every case starts alike.
    program_->Table().SetModified(false);
    // Closing runs the shutdown, which writes the placement, so the ini file is rewritten only
    // after the program is gone. The reference f is dead from the reset on; the next round takes a
    // new one.
    f.close();
    program_.reset();
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[MainForm]\nPlaceNormPosL=33\nPlaceNormPosT=44\nPlaceNormPosR=733\nPlaceNormPosB=494\n");
    ini.close();
  }
}

// The saved bounds must come back unchanged in the next run: the width stays 700 here and is not
// set to 628 as it is on restore.
TEST_F(MainWindowTest, ThePlacementIsSavedAtShutdownAndRestoredAtStart) {
  {
    TMainForm& f = Start().Form();
    f.setGeometry(33, 44, 700, 450);
    QApplication::processEvents();
    EXPECT_TRUE(f.close());
    program_.reset();
  }
  TMainForm& f = Start().Form();
  EXPECT_EQ(f.geometry(), QRect(33, 44, 700, 450));
}

TEST_F(MainWindowTest, TheAboutBoxShowsTheLastHardware) {
  ShellProgram& p = Start();
  EXPECT_EQ(p.Hardware().LastHardwareText, "< no Hardware present >");
  auto* info = p.Form().Button("BtnInfo");
  // The click below does not return until the modal box closes, so the checks are queued first and
  // run inside the box's own event loop. They also have to close the box, or the click would go on
  // waiting.
  QTimer::singleShot(0, [] {
    auto* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Info"));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("LblHardInfo"))->text(),
              QStringLiteral("< no Hardware present >"));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("Version"))->text(), QStringLiteral("Version 3.30 [07-07-98]"));
    box->close();
  });
  info->click();
}

}  // namespace
}  // namespace lumora::test

namespace lumora::test {
namespace {

TEST_F(MainWindowTest, F1ShowsTheManualAndAltXAsksBeforeClosing) {
  ShellProgram& p = Start();
  TMainForm& f = p.Form();
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  QTest::keyClick(&f, Qt::Key_F1);
  ASSERT_NE(p.Help(), nullptr);
  EXPECT_TRUE(p.Help()->isVisible());
  EXPECT_EQ(p.Help()->Browser()->documentTitle(), QStringLiteral("Lumora manual"));

  // The manual opens in a window of its own and may have taken the activation; the form needs it
  // back before the next key press.
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  p.Table().SetModified(true);
  boxes_.Answer(MsgAnswer::Cancel);
  QTest::keyClick(&f, Qt::Key_X, Qt::AltModifier);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Save file NONAME.LMR ?");
  EXPECT_TRUE(f.isVisible());
}

}  // namespace
}  // namespace lumora::test

namespace lumora::test {
namespace {

// Changes made straight on the table, not through the grid, must show in the model at once, with
// no events processed in between.
TEST_F(MainWindowTest, TheGridFollowsTheTableAndRedrawsTheCellItLeaves) {
  std::string show = Path("G.LMR");
  WriteShow(show, {Cue(CueType::Altn, 100, 1), Cue(CueType::Diss, 141, 2), Cue(CueType::Fade, 200, 4)});
  ShellProgram& p = Start({show});
  TMainForm& f = p.Form();
  auto* grid = f.findChild<QTableView*>(QStringLiteral("MGrid"));

  p.Table().InsertCue(1);  // a blank cue half way between 100 and 141
  EXPECT_EQ(Text(f, "CueanzBar"), QStringLiteral("[0004]"));
  ASSERT_EQ(Rows(f), 5);
  // The inserted time is (100 + 141) / 2 = 120.5, cut to 120 ticks, which is six seconds.
  EXPECT_EQ(Cell(f, 1, 1), QString::fromStdString(FormatTime(120, false)));
  EXPECT_EQ(Cell(f, 2, 3), QStringLiteral("DISS"));
  EXPECT_EQ(Cell(f, 2, 9), QStringLiteral("0002"));
  // The cues now stand at 100, 120, 141 and 200. Deleting row 3 makes the one at 141 the last, and
  // without a successor it has no duration to show.
  p.Table().DeleteCue(3);
  EXPECT_EQ(Text(f, "CueanzBar"), QStringLiteral("[0003]"));
  ASSERT_EQ(Rows(f), 4);
  EXPECT_EQ(Cell(f, 2, 7), QStringLiteral("     "));  // now the last cue

  QSignalSpy redraws(grid->model(), &QAbstractItemModel::dataChanged);
  grid->setCurrentIndex(grid->model()->index(0, 1));
  // Moving to the starting cell may itself cause redraws; the list is emptied so that the first
  // entry belongs to the next move.
  redraws.clear();
  grid->setCurrentIndex(grid->model()->index(2, 5));
  ASSERT_GE(redraws.count(), 1);
  QModelIndex left = redraws.first().at(0).toModelIndex();
  EXPECT_EQ(left.row(), 0);
  EXPECT_EQ(left.column(), 1);
}

}  // namespace
}  // namespace lumora::test

namespace lumora::test {
namespace {

// Play mode is set directly in the shared state once the window is up. The buttons, menu entries,
// menu labels and keys tried below must then do nothing, while the help label still opens the
// manual.
TEST_F(MainWindowTest, InPlayModeOnlyHelpAnswers) {
  ShellProgram& p = Start();
  TMainForm& f = p.Form();
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  p.Table().SetModified(true);  // any File command that ran would ask first
  state_.PlayMode = true;
  // An about box that opened would wait for an answer: close it and say so.
  bool aboutOpened = false;
  // The timer repeats because an about box would run its own event loop inside the click and hold
  // up the lines after it; a tick every 20 ms closes any modal window it finds.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&aboutOpened] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      aboutOpened = true;
      box->close();
    }
  });
  closer.start(20);

  f.Button("OpenBtn")->click();
  f.Entry("Laden")->trigger();
  f.Entry("BackupDateiladen1")->trigger();
  QTest::keyClick(&f, Qt::Key_F3);
  f.Button("BtnSave")->click();
  f.Entry("Speichern1")->trigger();
  f.Button("BtnInfo")->click();
  for (const char* label : {"MenuDatei", "MenuBlock", "MenuTool"}) {
    QTest::mouseClick(f.findChild<QLabel*>(QLatin1String(label)), Qt::LeftButton);
  }
  QTest::keyClick(&f, Qt::Key_F4);
  QTest::keyClick(&f, Qt::Key_F10);
  QApplication::processEvents();
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_TRUE(dialogs_.Shown().empty());
  EXPECT_FALSE(std::filesystem::exists(Path("NONAME.LMR")));
  EXPECT_FALSE(aboutOpened);
  for (QMenu* m : {f.PopupDatei(), f.PopupBlock(), f.PopupTools()})
    EXPECT_FALSE(m->isVisible()) << m->objectName().toStdString();

  QTest::mouseClick(f.findChild<QLabel*>(QStringLiteral("MenuHilfe")), Qt::LeftButton);
  ASSERT_NE(p.Help(), nullptr);
  EXPECT_TRUE(p.Help()->isVisible());
  state_.PlayMode = false;
}

}  // namespace
}  // namespace lumora::test

namespace lumora::test {
namespace {

// Each route is used twice on one program: Cancel must leave it running, and No must let the close
// go through to the shutdown.
TEST_F(MainWindowTest, EveryWayToCloseGoesThroughTheSaveQuestion) {
  struct Case {
    const char* what;
    std::function<void(TMainForm&)> close;
  };
  // The last route closes the native window instead of the widget, much as a request from the
  // window manager does.
  const Case cases[] = {
      {"Exit entry", [](TMainForm& f) { f.Entry("Exit1")->trigger(); }},
      {"exit button", [](TMainForm& f) { f.Button("ExitBtn")->click(); }},
      {"caption bar close",
       [](TMainForm& f) { f.findChild<QToolButton*>(QStringLiteral("KSTransForm1Button6"))->click(); }},
      {"desktop", [](TMainForm& f) { f.windowHandle()->close(); }},
  };
  for (const Case& c : cases) {
    boxes_.Clear();
    ShellProgram& p = Start();
    TMainForm& f = p.Form();
    p.Table().SetModified(true);
    boxes_.Answer(MsgAnswer::Cancel);
    c.close(f);
    QApplication::processEvents();
    ASSERT_EQ(boxes_.Shown().size(), 1u) << c.what;
    EXPECT_EQ(boxes_.Shown()[0].text, "Save file NONAME.LMR ?") << c.what;
    EXPECT_TRUE(f.isVisible()) << c.what << ": Cancel must keep the program running";
    EXPECT_FALSE(p.HasShutDown()) << c.what;

    boxes_.Answer(MsgAnswer::No);
    c.close(f);
    QApplication::processEvents();
    // Counts both questions of this round, because the list is cleared only at its start.
    EXPECT_EQ(boxes_.Shown().size(), 2u) << c.what;
    EXPECT_FALSE(f.isVisible()) << c.what;
    EXPECT_TRUE(p.HasShutDown()) << c.what;
    program_.reset();
  }
}

}  // namespace
}  // namespace lumora::test
