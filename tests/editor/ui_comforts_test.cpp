// The small comforts of the main window, driven as a user drives them: the
// slide bars from the keyboard, the checks of the projector popup.
#include <gtest/gtest.h>

#include <QMimeData>
#include <QSettings>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "editor/clipboard_rows.h"

#include <QShortcut>
#include <set>

#include "shell/menu_bar_keys.h"
#include "shell/recent_menu.h"
#include "shell/ui_texts.h"
#include "tests/editor/ui_editing_fixture.h"

namespace lumora::test {
namespace {

class ComfortsUiTest : public EditingUiTest {
 protected:
  // Three DISS cues at 400, 1000 and 1500.
  void StartWithThreeCues() {
    const std::string show = Path("three.LMR");
    WriteShow(show, {Cue(CueType::Diss, 400, 1), Cue(CueType::Diss, 1000, 2), Cue(CueType::Diss, 1500, 4)});
    StartEditing({show});
  }
  QScrollBar* Bar(const char* name) { return Program().Form().findChild<QScrollBar*>(QString::fromLatin1(name)); }
};

struct BarKeyCase {
  const char* bar;
  int row;
  int col;
  Qt::Key key;
  std::int32_t time1;  // Time of cue 1 afterwards (it was 1000)
  std::int32_t time2;  // Time of cue 2 afterwards (it was 1500)
};

// The time bar of cue 1 reaches from its neighbours at 400 and 1500; the
// gap bar of cue 0 from a gap of 0 to one of a minute (1200), and moves
// the cues behind with it. A small step is 1, a large one 20.
const BarKeyCase BarKeys[] = {
    {"ScrollBar1", 1, TimeColumn, Qt::Key_Down, 1001, 1500},
    {"ScrollBar1", 1, TimeColumn, Qt::Key_Up, 999, 1500},
    {"ScrollBar1", 1, TimeColumn, Qt::Key_PageDown, 1020, 1500},
    {"ScrollBar1", 1, TimeColumn, Qt::Key_PageUp, 980, 1500},
    {"ScrollBar1", 1, TimeColumn, Qt::Key_Home, 400, 1500},
    {"ScrollBar1", 1, TimeColumn, Qt::Key_End, 1500, 1500},
    {"ScrollBar2", 0, GapColumn, Qt::Key_Down, 1001, 1501},
    {"ScrollBar2", 0, GapColumn, Qt::Key_Up, 999, 1499},
    {"ScrollBar2", 0, GapColumn, Qt::Key_PageDown, 1020, 1520},
    {"ScrollBar2", 0, GapColumn, Qt::Key_PageUp, 980, 1480},
    {"ScrollBar2", 0, GapColumn, Qt::Key_Home, 400, 900},
    {"ScrollBar2", 0, GapColumn, Qt::Key_End, 1600, 2100},
};

// The menu key opens at the current cell what a right click opens, so the
// bars are reached without the mouse; then the keys move them.
TEST_F(ComfortsUiTest, TheSlideBarsOpenAndMoveFromTheKeyboard) {
  StartWithThreeCues();
  for (const BarKeyCase& c : BarKeys) {
    SCOPED_TRACE(std::string(c.bar) + " key " + QKeySequence(c.key).toString().toStdString());
    Table()[1].Time = 1000;
    Table()[2].Time = 1500;
    GoTo(c.row, c.col);
    Key(Qt::Key_Menu);
    QScrollBar* bar = Bar(c.bar);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(bar->hasFocus());
    QTest::keyClick(bar, c.key);
    QApplication::processEvents();
    EXPECT_EQ(Table()[1].Time, c.time1);
    EXPECT_EQ(Table()[2].Time, c.time2);
    // Back in the grid, the bar goes away.
    Grid()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
  }
}

TEST_F(ComfortsUiTest, TheMenuKeyOpensTheCellsPopup) {
  StartWithThreeCues();
  struct Case {
    int col;
    const char* popup;
  };
  for (Case c : {Case{TypeColumn, "PopupCuetyp"}, Case{TargetColumn, "PopupMask"}, Case{ParamColumn, "PopupRate"}}) {
    SCOPED_TRACE(c.popup);
    GoTo(1, c.col);
    Key(Qt::Key_Menu);
    QMenu* m = Popup(c.popup);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isVisible());
    m->close();
    QApplication::processEvents();
  }
}

// The letters the projector popup shows checked.
std::string Checked(QMenu& m) {
  std::string out;
  for (QAction* a : m.actions())
    if (a->isChecked()) out += a->text().toStdString();
  return out;
}

TEST_F(ComfortsUiTest, TheProjectorPopupChecksTheCuesTarget) {
  StartWithThreeCues();
  struct Case {
    std::uint16_t target;
    const char* checked;
  };
  for (Case c : {Case{0x0000, ""}, Case{0x0005, "AC"}, Case{0x8001, "AP"}, Case{0xFFFF, "ABCDEFGHIJKLMNOP"}}) {
    SCOPED_TRACE(c.checked);
    Table()[1].Target = c.target;
    Click(1, TargetColumn, Qt::RightButton);
    QMenu* m = Popup("PopupMask");
    ASSERT_TRUE(m->isVisible());
    EXPECT_EQ(Checked(*m), c.checked);
    m->close();
    QApplication::processEvents();
  }
  // A pick toggles the projector, and the next opening shows it.
  Table()[1].Target = 0x0005;
  PickFromPopup(1, TargetColumn, "PopupMask", "MaskB");
  EXPECT_EQ(Table()[1].Target, 0x0007);
  PickFromPopup(1, TargetColumn, "PopupMask", "MaskA");
  Click(1, TargetColumn, Qt::RightButton);
  EXPECT_EQ(Checked(*Popup("PopupMask")), "BC");
  Popup("PopupMask")->close();
}

class RecentShowsUiTest : public EditingUiTest {
 protected:
  std::string MakeShow(const std::string& name) {
    const std::string path = home_.path().toStdString() + "/" + name;  // UTF-8 as given
    WriteShow(path, {Cue(CueType::Diss, 20, 1)});
    return path;
  }
  void Open(const std::string& path) {
    dialogs_.Choose(path);
    Program().Form().Entry("Laden")->trigger();
    QApplication::processEvents();
  }
  std::vector<std::string> Listed() { return Program().Recent().List().Shows(); }
  // The File menu's entries as the user sees them.
  std::vector<std::string> Entries() {
    std::vector<std::string> out;
    for (QAction* a : Program().Form().Entries().RecentShow)
      if (a->isVisible()) out.push_back(a->text().toStdString());
    return out;
  }
  void Restart() {
    Program().Form().close();  // a normal end, which writes the placement too
    program_.reset();
    StartEditing();
  }
  void AltDigit(int digit) {
    QTest::keyClick(&Program().Form(), static_cast<Qt::Key>(Qt::Key_0 + digit), Qt::AltModifier);
    QApplication::processEvents();
  }
};

TEST_F(RecentShowsUiTest, TheLastFourOpenedOrSavedNewestFirst) {
  StartEditing();
  EXPECT_TRUE(Entries().empty());
  const std::string a = MakeShow("a.LMR"), b = MakeShow("b.LMR"), c = MakeShow("c.LMR"),
                    odd = MakeShow(
                        "Gr\xC3\xBC\xC3\x9F"
                        "e, neu; 2.LMR");
  const std::string saved = Path("saved.LMR");
  struct Step {
    std::function<void()> act;
    std::vector<std::string> listed;
  };
  const Step steps[] = {
      {[&] { Open(a); }, {a}},
      {[&] { Open(b); }, {b, a}},
      {[&] { Open(a); }, {a, b}},  // once only, moved to the top
      {[&] { Open(c); }, {c, a, b}},
      {[&] { Open(odd); }, {odd, c, a, b}},
      {[&] {  // Save as counts; the fifth falls off
         dialogs_.Choose(saved);
         Key(Qt::Key_F2);
       },
       {saved, odd, c, a}},
      {[&] {  // a block saved is no show opened
         Table()[0].Flags = BlockMark;
         dialogs_.Choose(Path("block.LMR"));
         Program().Form().Entry("SichereBlock1")->trigger();
       },
       {saved, odd, c, a}},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    steps[i].act();
    EXPECT_EQ(Listed(), steps[i].listed);
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"&1 saved.LMR",
                                                 "&2 Gr\xC3\xBC\xC3\x9F"
                                                 "e, neu; 2.LMR",
                                                 "&3 c.LMR", "&4 a.LMR"}));
  // Kept in lumora.ini through the end of the program, whose placement is
  // written there as well; the next start lists them again.
  Table().SetModified(false);
  Restart();
  EXPECT_EQ(Listed(), (std::vector<std::string>{saved, odd, c, a}));
  QSettings ini(home_.path() + QStringLiteral("/lumora.ini"), QSettings::IniFormat);
  EXPECT_EQ(ini.value(QStringLiteral("RecentShows/Show2")).toString().toStdString(), odd);
  EXPECT_TRUE(ini.contains(QStringLiteral("MainForm/PlaceShowCmd")));
}

TEST_F(RecentShowsUiTest, AltAndADigitOpensAndAShowThatIsGoneLeavesTheList) {
  const std::string a = MakeShow("a.LMR"), b = MakeShow("b.LMR");
  StartEditing({a});  // the show of the command line counts too
  Open(b);
  ASSERT_EQ(Listed(), (std::vector<std::string>{b, a}));

  // Alt+2 asks about the unsaved changes first, as Open does.
  Table()[0].Param = 9;
  Table().SetModified(true);
  boxes_.Answer(MsgAnswer::No);
  AltDigit(2);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(Program().Form().FileNameBar()->text().toStdString(), " a.LMR");
  EXPECT_EQ(Listed(), (std::vector<std::string>{a, b}));

  std::filesystem::remove(b);
  AltDigit(2);
  ASSERT_EQ(boxes_.Shown().size(), 2u);
  EXPECT_EQ(boxes_.Shown()[1].text,
            "The show " + b + " is no longer there.\rIt is taken off the list of recent shows.");
  EXPECT_EQ(Program().Form().FileNameBar()->text().toStdString(), " a.LMR");
  EXPECT_EQ(Listed(), (std::vector<std::string>{a}));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"&1 a.LMR"}));
  AltDigit(3);  // no entry there: nothing happens
  EXPECT_EQ(boxes_.Shown().size(), 2u);
  Restart();
  EXPECT_EQ(Listed(), (std::vector<std::string>{a}));
}

class DropUiTest : public ComfortsUiTest {
 protected:
  // Drags path over the window to at (window coordinates) and drops it
  // there; false when the window refused the drag.
  bool Drop(const std::string& path, QPoint at) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    TMainForm& f = Program().Form();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f, &drop);
    QApplication::processEvents();
    return true;
  }
  QPoint OnRow(int row) { return Grid()->viewport()->mapTo(&Program().Form(), CellCentre(row, CommentColumn)); }
  QPoint OnStatusLine() { return Program().Form().MessageBar()->mapTo(&Program().Form(), QPoint(5, 5)); }
  std::vector<std::int32_t> Times() {
    std::vector<std::int32_t> out;
    for (int i = 0; i < Table().CueCount(); ++i) out.push_back(Table()[static_cast<std::size_t>(i)].Time);
    return out;
  }
};

TEST_F(DropUiTest, AShowDroppedOntoTheWindowOpensAfterTheQuestion) {
  StartWithThreeCues();
  const std::string other = Path("other.LMR");
  WriteShow(other, {Cue(CueType::Fade, 60, 8)});
  Table().SetModified(true);
  boxes_.Answer(MsgAnswer::Cancel);
  ASSERT_TRUE(Drop(other, OnStatusLine()));
  EXPECT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(Table().CueCount(), 3);
  boxes_.Answer(MsgAnswer::No);
  ASSERT_TRUE(Drop(other, OnStatusLine()));
  EXPECT_EQ(Program().Form().FileNameBar()->text().toStdString(), " other.LMR");
  EXPECT_EQ(Times(), (std::vector<std::int32_t>{60}));
  EXPECT_EQ(Program().Recent().List().Shows().front(), other);
  // Only a show file is taken.
  const std::string text = Path("notes.txt");
  WriteShow(text, {Cue(CueType::Fade, 60, 8)});
  EXPECT_FALSE(Drop(text, OnStatusLine()));
  EXPECT_FALSE(Drop(text, OnRow(0)));
}

TEST_F(DropUiTest, AFileDroppedOntoTheGridGoesInAsABlockAtThatRow) {
  StartWithThreeCues();
  const std::string block = Path("block.LMR");
  WriteShow(block, {Cue(CueType::Fade, 0, 8), Cue(CueType::Fade, 100, 8)});
  struct Case {
    MsgAnswer answer;
    int row;
    std::vector<std::int32_t> times;
  };
  const Case cases[] = {
      {MsgAnswer::Yes, 1, {400, 1000, 1000, 1100, 1500}},  // moved to row 1's time
      {MsgAnswer::Yes, 2, {400, 1000, 1500, 1500, 1600}},
      {MsgAnswer::No, 1, {0, 100, 400, 1000, 1500}},  // at their own times
      {MsgAnswer::Cancel, 1, {400, 1000, 1500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + " answer " + std::to_string(static_cast<int>(c.answer)));
    boxes_.Clear();
    boxes_.Answer(c.answer);
    ASSERT_TRUE(Drop(block, OnRow(c.row)));
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, PasteTimeQuestion(UiLanguage::English));
    EXPECT_EQ(Times(), c.times);
    EXPECT_EQ(Program().Form().FileNameBar()->text().toStdString(), " three.LMR");
    // One step, which Ctrl+Z takes back.
    if (c.answer != MsgAnswer::Cancel) {
      QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
      QApplication::processEvents();
    }
    EXPECT_EQ(Times(), (std::vector<std::int32_t>{400, 1000, 1500}));
  }
  // A file that is no show is refused as Load block refuses it.
  const std::string junk = Path("junk.LMR");
  { std::ofstream(junk) << "not a show"; }
  boxes_.Clear();
  ASSERT_TRUE(Drop(junk, OnRow(0)));
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "No LUMORA file.");
  EXPECT_EQ(Times(), (std::vector<std::int32_t>{400, 1000, 1500}));
}

// The menu bar's five labels and their menus, in their order.
const char* const Labels[] = {"MenuDatei", "MenuBearbeiten", "MenuBlock", "MenuTool", "MenuHilfe"};
const char* const Menus[] = {"PopupDatei", "PopupBearbeiten", "PopupBlock", "PopupTools", "PopupHilfe"};

class MenuBarTest : public EditingUiTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    EditingUiTest::SetUp();
    qputenv("LC_ALL", GetParam());
    StartEditing();
  }
  // The menu that is open, or "" when none is.
  std::string OpenMenu() {
    std::string open;
    for (const char* m : Menus)
      if (Popup(m)->isVisible()) open += m;
    return open;
  }
  void CloseMenus() {
    for (const char* m : Menus) Popup(m)->close();
    QApplication::processEvents();
  }
  // An arrow key in the open menu `from`; the menu that is open after it.
  std::string ArrowIn(const char* from, Qt::Key key) {
    QTest::keyClick(Popup(from), key);
    QApplication::processEvents();
    return OpenMenu();
  }
  std::string Letter(const char* label) {
    for (const MenuKey& k : MenuBarKeys())
      if (std::string(k.control) == label) return Pick(state_.Language, k.letter);
    return "";
  }
  std::string Caption(const char* label) {
    return Program().Form().findChild<QLabel*>(QString::fromLatin1(label))->text().toStdString();
  }
  void AltTapThen(Qt::Key key) {
    QTest::keyPress(Grid(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(Grid(), Qt::Key_Alt, Qt::NoModifier);
    QTest::keyClick(Grid(), key);
    QApplication::processEvents();
  }
  static Qt::Key KeyOf(const std::string& letter) { return static_cast<Qt::Key>(Qt::Key_A + (letter[0] - 'A')); }
};

// Each label has a letter of its caption, no two alike in one language,
// and no chord the window has is given twice.
TEST_P(MenuBarTest, EachLabelHasItsOwnLetter) {
  std::set<std::string> letters;
  for (const char* label : Labels) {
    SCOPED_TRACE(label);
    const std::string letter = Letter(label);
    ASSERT_EQ(letter.size(), 1u);
    EXPECT_TRUE(letters.insert(letter).second) << letter << " twice";
    const QString caption = QString::fromStdString(Caption(label));
    EXPECT_TRUE(caption.contains(QString::fromStdString(letter), Qt::CaseInsensitive))
        << letter << " not in " << Caption(label);
  }
  std::set<QKeySequence> keys;
  TMainForm& f = Program().Form();
  for (QShortcut* s : f.findChildren<QShortcut*>())
    EXPECT_TRUE(keys.insert(s->key()).second) << s->key().toString().toStdString();
  for (QAction* a : f.actions()) {
    if (!a->shortcut().isEmpty()) {
      EXPECT_TRUE(keys.insert(a->shortcut()).second) << a->shortcut().toString().toStdString();
    }
  }
}

TEST_P(MenuBarTest, AltAloneThenTheLetterOpensTheMenuAndAltWithItWhereItIsFree) {
  for (std::size_t i = 0; i < std::size(Labels); ++i) {
    SCOPED_TRACE(Labels[i]);
    const Qt::Key key = KeyOf(Letter(Labels[i]));
    AltTapThen(key);
    EXPECT_EQ(OpenMenu(), Menus[i]);
    CloseMenus();
    QTest::keyClick(Grid(), key, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(OpenMenu(), AltChordTaken(Letter(Labels[i])[0]) ? "" : Menus[i]);
    CloseMenus();
  }
  // The letter alone, without Alt tapped first, is the grid's key again.
  GoTo(0, TypeColumn);
  Type("d");
  EXPECT_EQ(OpenMenu(), "");
  EXPECT_EQ(Table()[0].Type, static_cast<std::uint8_t>(CueType::Diss));
  // Esc after Alt leaves the bar and opens nothing.
  GoTo(0, TypeColumn);
  AltTapThen(Qt::Key_Escape);
  Type("f");
  EXPECT_EQ(OpenMenu(), "");
  EXPECT_EQ(Table()[0].Type, static_cast<std::uint8_t>(CueType::Fade));
}

TEST_P(MenuBarTest, LeftAndRightWalkAlongTheBar) {
  QTest::keyClick(&Program().Form(), Qt::Key_F10);
  QApplication::processEvents();
  ASSERT_EQ(OpenMenu(), "PopupDatei");
  for (std::size_t i = 1; i <= std::size(Menus); ++i) {
    EXPECT_EQ(ArrowIn(Menus[i - 1], Qt::Key_Right), Menus[i % std::size(Menus)]);
  }
  EXPECT_EQ(ArrowIn("PopupDatei", Qt::Key_Left), "PopupHilfe");
  EXPECT_EQ(ArrowIn("PopupHilfe", Qt::Key_Left), "PopupTools");
  CloseMenus();

  // In Play only help opens, and the arrows stay there.
  state_.PlayMode = true;
  AltTapThen(KeyOf(Letter("MenuDatei")));
  EXPECT_EQ(OpenMenu(), "");
  AltTapThen(KeyOf(Letter("MenuHilfe")));
  EXPECT_EQ(OpenMenu(), "PopupHilfe");
  EXPECT_EQ(ArrowIn("PopupHilfe", Qt::Key_Right), "PopupHilfe");
  CloseMenus();
  state_.PlayMode = false;
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuBarTest, ::testing::Values("de_DE.UTF-8", "en_GB.UTF-8", "nl_NL.UTF-8"));

}  // namespace
}  // namespace lumora::test
