// The options dialog opened from the main window as a user does: its
// spin limits, OK and Save and Cancel, the file Save writes, and the grid
// redrawn in the chosen time form.
#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "editor/cue_grid.h"
#include "shell/option_dialog.h"
#include "tests/shell/ui_fixture.h"

namespace lumora::test {
namespace {

// Drives the dialog with mouse clicks on named controls. Start must come first, because Dlg
// reaches through program_; WithDialog then opens the dialog, and the function passed to it works
// there with Press and Text.
class OptionsUiTest : public UiTest {
 protected:
  TOptionDlg& Dlg() { return program_->OptionDlg(); }
  template <class T>
  T* In(const char* name) {
    T* w = Dlg().findChild<T*>(QString::fromLatin1(name));
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // It puts the control's name into the log before the caller uses the pointer.
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void Press(const char* name, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::mouseClick(In<QAbstractButton>(name), Qt::LeftButton);
  }
  // Opens the dialog with the speed button and, once it shows, runs the
  // user's part (which ends by closing it).
  void WithDialog(std::function<void()> user) {
    bool ran = false;
    // The click below blocks until the dialog closes, so the user's part is queued first and runs
    // in the dialog's event loop. The ran flag then shows that this part was really carried out.
    QTimer::singleShot(0, &Dlg(), [&] {
      ran = true;
      EXPECT_TRUE(Dlg().isVisible());
      user();
      // Never leave the test waiting on a modal dialog.
      if (Dlg().isVisible()) Dlg().reject();
    });
    QTest::mouseClick(program_->Form().Button("BtnOption"), Qt::LeftButton);
    EXPECT_TRUE(ran);
  }
  std::string Text(const char* label) { return In<QLabel>(label)->text().toStdString(); }
};

TEST_F(OptionsUiTest, SpinButtonsStopAtTheirLimits) {
  Start();
  EXPECT_TRUE(program_->Form().Button("BtnOption")->isEnabled());
  EXPECT_TRUE(program_->Form().Entry("Einstellungen1")->isEnabled());
  WithDialog([&] {
    // The value 0 shows as 0.3s, and from there the label counts whole seconds. Five clicks give
    // 5; 70 more would give 75, but the count stops at 60.
    EXPECT_EQ(Text("Lbltct"), "0.3s");
    Press("SpinButton1Down");
    EXPECT_EQ(Text("Lbltct"), "0.3s");
    Press("SpinButton1Up", 5);
    EXPECT_EQ(Text("Lbltct"), " 5s");
    Press("SpinButton1Up", 70);
    EXPECT_EQ(Text("Lbltct"), "60s");
    EXPECT_FALSE(In<QWidget>("XAdrSpin")->isEnabled()) << "COM1 chosen";
    // The address can be changed only while the card is chosen. Its index runs from 0 to 7, so the
    // last two of the nine clicks change nothing.
    Press("ComBox_2");
    EXPECT_TRUE(In<QWidget>("XAdrSpin")->isEnabled());
    Press("XAdrSpinDown");
    EXPECT_EQ(Text("XAdrPanel"), "0");
    Press("XAdrSpinUp", 9);
    EXPECT_EQ(Text("XAdrPanel"), "7");
    Press("CancelBtn");
  });
  // Cancel drops it all.
  EXPECT_EQ(settings_.TcTolerance, 0);
  EXPECT_EQ(settings_.VexioAddressIndex, 0);
  EXPECT_FALSE(settings_.VexioChosen);
}

TEST_F(OptionsUiTest, SaveWritesTheCardAndKeepsThePortOfThisRun) {
  Start();
  WithDialog([&] {
    Press("ComBox_2");
    Press("XAdrSpinUp", 7);
    Press("SpinButton1Up", 3);
    Press("TcinBox_2");
    // The source menu must open without blocking, because this click has to return before an entry
    // can be chosen. The entry with index 2 is then hit at the centre of its rectangle, in menu
    // coordinates.
    QTest::mouseClick(In<QAbstractButton>("SpeedButton1"), Qt::LeftButton);
    QMenu* pop = In<QMenu>("PopupPreClkSrc");
    ASSERT_TRUE(pop->isVisible());
    QAction* wave = pop->actions().at(2);
    QTest::mouseClick(pop, Qt::LeftButton, {}, pop->actionGeometry(wave).center());
    EXPECT_EQ(Text("OptClkSrc"), "WAVE");
    Press("BtnOptSave");
  });
  std::vector<std::uint8_t> file = FileBytes(Path("LUMORA.CFG"));
  ASSERT_EQ(file.size(), ConfigFileSize);
  // Decoded into a fresh Settings, so the values checked come from the file and not from the
  // running program.
  Settings back;
  DecodeConfig(back, file.data(), file.size());
  EXPECT_EQ(file[ConfigHeader.size() + 5], 3) << "port code of the card";
  EXPECT_EQ(back.VexioAddressIndex, 7);
  EXPECT_EQ(VexioAddressTable[back.VexioAddressIndex], 0x300);
  EXPECT_EQ(back.TcTolerance, 3);
  EXPECT_EQ(back.TimecodeInput, 2);
  EXPECT_EQ(back.ClockSource, 2);
  EXPECT_TRUE(settings_.VexioChosen);
  EXPECT_FALSE(settings_.VexioActive) << "the running program keeps its COM port";
  EXPECT_EQ(settings_.ComPort, 0);
  EXPECT_EQ(program_->Form().PanelClksrc()->text(), QStringLiteral("WAVE"));
  EXPECT_TRUE(boxes_.Shown().empty());
}

// A LUMORA.CFG written by something else may hold what no control can
// show: the dialog shows the nearest value it has, and OK and Save set it.
TEST_F(OptionsUiTest, OutOfRangeSettingsAreShownAndSavedClamped) {
  // The dialog applies the limits, not the loading: 200 survives the start, shows as 60 and is
  // stored as 60 by Save. Input 7 becomes 2 in the same way.
  Settings wild;
  wild.TimecodeInput = 7;
  wild.TcTolerance = 200;
  const auto bytes = EncodeConfig(wild, 0);
  {
    std::FILE* f = std::fopen(Path("LUMORA.CFG").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }
  Start();
  ASSERT_EQ(settings_.TcTolerance, 200) << "start-up takes the file as it stands";
  WithDialog([&] {
    EXPECT_EQ(Text("Lbltct"), "60s");
    EXPECT_TRUE(In<QAbstractButton>("TcinBox_2")->isChecked()) << "Analog";
    Press("BtnOptSave");
  });
  EXPECT_EQ(settings_.TcTolerance, 60);
  EXPECT_EQ(settings_.TimecodeInput, 2);
  std::vector<std::uint8_t> file = FileBytes(Path("LUMORA.CFG"));
  ASSERT_EQ(file.size(), ConfigFileSize);
  Settings back;
  DecodeConfig(back, file.data(), file.size());
  EXPECT_EQ(back.TcTolerance, 60);
  EXPECT_EQ(back.TimecodeInput, 2);
}

// Wherever the main window stands, the dialog comes up in the middle of
// the screen.
TEST_F(OptionsUiTest, OpensCentredOnTheScreen) {
  Start();
  // With the main window in the corner, a dialog centred on its parent would normally land away
  // from the middle of the screen.
  program_->Form().move(0, 0);
  WithDialog([&] {
    const QRect screen = Dlg().screen()->availableGeometry();
    const QRect frame = Dlg().frameGeometry();
    // One pixel of slack, since QRect::center rounds and the two sizes may differ in being odd or
    // even.
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1) << frame.x() << "," << frame.y();
    EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1) << frame.x() << "," << frame.y();
    Press("CancelBtn");
  });
}

TEST_F(OptionsUiTest, SecondsFormRedrawsTheGridWithoutWritingTheFile) {
  // At 20 ticks a second, 7301 is 365 seconds and one tick: 6:05.05 with minutes, 00365.05 in
  // seconds.
  WriteShow(Path("s.LMR"), {Cue(CueType::Altn, 7301, 1), Cue(CueType::Diss, 7400, 2)});
  Start({Path("s.LMR")});
  QAbstractItemModel* grid = program_->Form().MGrid()->model();
  EXPECT_EQ(grid->index(0, 1).data().toString(), QStringLiteral(" 6:05.05"));
  WithDialog([&] {
    Press("SecBox_1");
    Press("OKBtn");
  });
  EXPECT_TRUE(settings_.TimeFormatSeconds);
  EXPECT_EQ(grid->index(0, 1).data().toString(), QStringLiteral("00365.05"));
  EXPECT_EQ(grid->index(1, 1).data().toString(), QStringLiteral("00370.00"));
  EXPECT_TRUE(FileBytes(Path("LUMORA.CFG")).empty());
}

TEST_F(OptionsUiTest, AFailedSaveSaysWhyAndKeepsTheValues) {
  Start();
  // The settings folder cannot be made: a plain file stands in its way.
  FILE* f = std::fopen(Path("blocker").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // Changed after Start, so the program came up with a usable folder and only the later save meets
  // the plain file in its path.
  qputenv("LUMORA_HOME", (home_.path() + QStringLiteral("/blocker/sub")).toUtf8());
  WithDialog([&] {
    Press("SecBox_1");
    Press("BtnOptSave");
  });
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].kind, MsgKind::Error);
  // With position 0, rfind matches only at the start, so this is a prefix test; the length check
  // after it demands that a reason follows.
  EXPECT_EQ(boxes_.Shown()[0].text.rfind("The settings could not be saved:\r", 0), 0u) << boxes_.Shown()[0].text;
  EXPECT_GT(boxes_.Shown()[0].text.size(), std::string("The settings could not be saved:\r").size());
  EXPECT_TRUE(settings_.TimeFormatSeconds);
}

TEST_F(OptionsUiTest, NothingInPlayMode) {
  Start();
  state_.PlayMode = true;
  bool shown = false;
  // If the dialog did open, OptionenClick would block, and this queued call would dismiss it. If
  // not, processEvents below runs it while shown still exists.
  QTimer::singleShot(0, &Dlg(), [&] {
    shown = Dlg().isVisible();
    Dlg().reject();
  });
  program_->OptionenClick();
  QApplication::processEvents();
  EXPECT_FALSE(shown);
}

TEST_F(OptionsUiTest, CaptionsInGermanAndDutch) {
  struct Case {
    const char* locale;
    const char* title;
    const char* save;
    const char* cancel;
    const char* digital;
  } cases[] = {{"de_DE.UTF-8", "Einstellungen", "Sichern", "Abbrechen", "Digital"},
               {"nl_NL.UTF-8", "Instellingen", "Opslaan ", "Annuleer", "Digitaal"},
               {"en_GB.UTF-8", "Options", "Save", "Cancel", "Digital"}};
  for (const Case& c : cases) {
    // Set before Start, so that the new program builds its dialog in this language.
    qputenv("LC_ALL", c.locale);
    Start();
    EXPECT_EQ(Dlg().windowTitle().toStdString(), c.title);
    EXPECT_EQ(In<QAbstractButton>("BtnOptSave")->text().toStdString(), c.save);
    EXPECT_EQ(In<QAbstractButton>("CancelBtn")->text().toStdString(), c.cancel);
    EXPECT_EQ(In<QAbstractButton>("TcinBox_1")->text().toStdString(), c.digital);
    program_->Table().SetModified(false);
    program_->Form().close();
    program_.reset();
  }
}

}  // namespace
}  // namespace lumora::test
