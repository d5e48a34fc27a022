// Undo, redo, the clipboard and the cell editor's Esc and Return in the
// real main window, driven through keys and clicks as a user drives them.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>
#include <random>

#include "editor/cell_editing.h"
#include "editor/clipboard_rows.h"
#include "editor/undo_stack.h"
#include "shell/main_form.h"
#include "tests/editor/ui_editing_fixture.h"

namespace lumora::test {
namespace {

class UndoUiTest : public EditingUiTest {
 protected:
  TableSnapshot Now() { return TableSnapshot::Of(Table(), {}); }
  void Chord(Qt::KeyboardModifiers mods, Qt::Key key) {
    QTest::keyClick(KeyTarget(), key, mods);
    QApplication::processEvents();
  }
  QAction* Entry(const char* name) { return Program().Form().Entry(name); }
};

// A few hundred edits of every sort through keys and clicks, then Ctrl+Z
// until nothing is left: the empty show again, unmodified; then Ctrl+Y
// (and Ctrl+Shift+Z) to the end: the edited show again.
TEST_F(UndoUiTest, ARandomRunUndoneAndRedoneThroughTheKeys) {
  StartEditing();
  const TableSnapshot original = Now();
  std::mt19937 rng(2022);
  const char* types = "adfstpucrhenbvz";
  for (int i = 0; i < 300; ++i) {
    const int n = Table().CueCount();
    const int row = static_cast<int>(rng() % static_cast<unsigned>(n + 1));
    switch (rng() % 8) {
      case 0:
      case 1:
        GoTo(row, 3);
        Type(std::string(1, types[rng() % 15]));
        break;
      case 2:
        GoTo(row, 1);
        Key(Qt::Key_Insert);
        break;
      case 3:
        GoTo(row, 3);
        Key(Qt::Key_Delete);
        break;
      case 4: Click(row, (rng() % 2) ? 10 : 0); break;
      case 5: TypeInto(row, 8, "c" + std::to_string(i)); break;
      case 6: TypeInto(row, 1, "00" + std::to_string(10 + rng() % 50) + std::to_string(rng() % 10) + "0"); break;
      default:
        GoTo(row, 4);
        Type(std::string(1, static_cast<char>('a' + rng() % 16)));
        break;
    }
  }
  GoTo(0, 0);
  const TableSnapshot edited = Now();
  ASSERT_NE(edited, original);
  ASSERT_TRUE(Table().Modified());

  int undone = 0;
  while (Program().History().CanUndo() && undone < 1000) {
    Chord(Qt::ControlModifier, Qt::Key_Z);
    ++undone;
  }
  EXPECT_GT(undone, 200);
  EXPECT_EQ(Now(), original);
  EXPECT_FALSE(Table().Modified()) << "back at the state the show started in";
  EXPECT_EQ(Cell(0, 3), "    ");

  int redone = 0;
  while (Program().History().CanRedo() && redone < 1000) {
    Chord(redone % 2 ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier,
          redone % 2 ? Qt::Key_Z : Qt::Key_Y);
    ++redone;
  }
  EXPECT_EQ(redone, undone);
  EXPECT_EQ(Now(), edited);
  EXPECT_TRUE(Table().Modified());
}

struct MenuLanguage {
  const char* locale;
  const char* menu;
  const char* undoInsert;
  const char* undoTyping;
  const char* redoInsert;
};

class EditMenuLanguage : public UndoUiTest, public ::testing::WithParamInterface<MenuLanguage> {};

TEST_P(EditMenuLanguage, TheEditMenuNamesTheStepInTheUsersLanguage) {
  const MenuLanguage& c = GetParam();
  const QByteArray saved = qgetenv("LC_ALL");
  qputenv("LC_ALL", c.locale);
  StartEditing();
  EXPECT_EQ(Program().Form().findChild<QLabel*>(QStringLiteral("MenuBearbeiten"))->text().toStdString(), c.menu);
  EXPECT_FALSE(Entry("Rueckgaengig1")->isEnabled());
  GoTo(0, 3);
  Type("a");
  GoTo(0, 1);
  Key(Qt::Key_Insert);
  EXPECT_EQ(Entry("Rueckgaengig1")->text().toStdString(), c.undoInsert);
  EXPECT_TRUE(Entry("Rueckgaengig1")->isEnabled());
  Chord(Qt::ControlModifier, Qt::Key_Z);
  EXPECT_EQ(Entry("Rueckgaengig1")->text().toStdString(), c.undoTyping);
  EXPECT_EQ(Entry("Wiederholen1")->text().toStdString(), c.redoInsert);
  EXPECT_EQ(Table().CueCount(), 1);
  qputenv("LC_ALL", saved);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, EditMenuLanguage,
    ::testing::Values(
        MenuLanguage{"de_DE.UTF-8", "  Bearbeiten  ", "Rückgängig: Einfügen", "Rückgängig: Eingabe",
                     "Wiederholen: Einfügen"},
        MenuLanguage{"en_GB.UTF-8", "  Edit  ", "Undo Insert", "Undo Typing", "Redo Insert"},
        MenuLanguage{"nl_NL.UTF-8", "  Bewerken  ", "Ongedaan maken: Invoegen", "Ongedaan maken: Invoer",
                     "Opnieuw: Invoegen"}));

TEST_F(UndoUiTest, NoUndoInPlayMode) {
  StartEditing();
  GoTo(0, 3);
  Type("a");
  state_.PlayMode = true;
  Chord(Qt::ControlModifier, Qt::Key_Z);
  EXPECT_EQ(Table().CueCount(), 1);
  state_.PlayMode = false;
  Chord(Qt::ControlModifier, Qt::Key_Z);
  EXPECT_EQ(Table().CueCount(), 0);
}

TEST_F(UndoUiTest, TheCursorComesBackWithTheStep) {
  StartEditing();
  for (int i = 0; i < 5; ++i) {
    GoTo(i, 3);
    Type("a");
  }
  GoTo(3, 8);
  Type("x");
  Key(Qt::Key_Return);
  GoTo(0, 0);
  Chord(Qt::ControlModifier, Qt::Key_Z);
  EXPECT_EQ(Grid()->CurrentRow(), 3);
  EXPECT_EQ(Grid()->CurrentCol(), 8);
}

// Esc in an open editor puts the cell back as it was when the editor
// opened and closes the editor; Return closes it whatever was typed.
TEST_F(UndoUiTest, EscPutsTheCellBackAndReturnClosesTheEditor) {
  StartEditing();
  GoTo(0, 3);
  Type("a");
  TypeInto(0, 8, "kept");
  TypeInto(0, 1, "00010");  // a time typed only in part
  const std::string keptTime = Cell(0, 1);
  EXPECT_EQ(KeyTarget(), Grid()) << "Return closed the editor of a half-typed time";

  struct Case {
    int col;
    std::string typed;
  };
  const Case cases[] = {{8, "gone"}, {1, "0123456"}, {7, "0999"}};
  for (const Case& c : cases) {
    GoTo(0, 3);
    Type("a");  // a second cue, so that the gap has a next cue to move
    GoTo(0, c.col);
    const TableSnapshot before = Now();
    Type(c.typed);
    ASSERT_NE(KeyTarget(), Grid()) << "col " << c.col;
    Key(Qt::Key_Escape);
    EXPECT_EQ(KeyTarget(), Grid()) << "col " << c.col << ": the editor closed";
    EXPECT_EQ(Now(), before) << "col " << c.col;
  }
  EXPECT_EQ(Cell(0, 8).substr(0, 4), "kept");
  EXPECT_EQ(Cell(0, 1), keptTime);
}

// The one cell editor, opened by a double click on one cell after another:
// it starts from each cell's own text and mask, whatever the cell before
// left in it, and Esc still puts the cell back.
TEST_F(UndoUiTest, TheReusedEditorStartsFromEachCell) {
  StartEditing();
  for (int i = 0; i < 3; ++i) {
    GoTo(i, 3);
    Type("d");
  }
  TypeInto(0, 8, "first");
  TypeInto(1, 8, "second");
  auto open = [this](int row, int col) -> QLineEdit* {
    // The second press of a double click arrives as the double click.
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, CellCentre(row, col));
    QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, {}, CellCentre(row, col));
    QApplication::processEvents();
    return qobject_cast<QLineEdit*>(KeyTarget());
  };
  QLineEdit* editor = nullptr;
  struct Case {
    int row;
    int col;
    const char* typed;  // then Esc
  };
  const Case cases[] = {{0, 8, "gone"}, {1, 8, "lost"}, {1, 7, "0999"}, {2, 8, ""}, {0, 7, "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << c.row << " col " << c.col);
    const std::string before = Cell(c.row, c.col);
    QLineEdit* e = open(c.row, c.col);
    ASSERT_NE(e, nullptr) << "no editor opened";
    if (editor == nullptr) editor = e;
    EXPECT_EQ(e, editor) << "a new editor instead of the one kept";
    EXPECT_EQ(e->inputMask().isEmpty(), EditMask(c.col, Table()[c.row].Type, false).empty())
        << "the mask of another cell";
    EXPECT_EQ(e->displayText().toStdString(), StartText(Table(), c.col, c.row, false).value_or(""));
    EXPECT_EQ(e->hasSelectedText(), !e->text().isEmpty()) << "the starting text is not selected";
    Type(c.typed);
    Key(Qt::Key_Escape);
    EXPECT_EQ(KeyTarget(), Grid()) << "Esc did not close the editor";
    EXPECT_EQ(Cell(c.row, c.col), before) << "Esc did not put the cell back";
  }
  // After all the Esc, a Return keeps what was typed.
  QLineEdit* e = open(2, 8);
  ASSERT_NE(e, nullptr);
  Type("kept");
  Key(Qt::Key_Return);
  EXPECT_EQ(Cell(2, 8).substr(0, 4), "kept");
}

// Copied rows are on the system clipboard in both forms; pasted at another
// row they come back as a loaded block would, and one Ctrl+Z takes the
// paste back.
TEST_F(UndoUiTest, CopyAndPasteThroughTheClipboard) {
  StartEditing();
  for (int i = 0; i < 3; ++i) {
    GoTo(i, 3);
    Type("d");
    TypeInto(i, 1, "000" + std::to_string(i + 1) + "000");
    TypeInto(i, 8, "row" + std::to_string(i));
  }
  Click(1, 10);
  Click(2, 10);
  GoTo(0, 1);
  Chord(Qt::ControlModifier, Qt::Key_C);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasFormat(QString::fromLatin1(CueRowsMimeType)));
  EXPECT_NE(data->text().toStdString().find("row2"), std::string::npos) << data->text().toStdString();

  const TableSnapshot before = Now();
  boxes_.Answer(MsgAnswer::No);  // at their own times
  Chord(Qt::ControlModifier, Qt::Key_V);
  ASSERT_EQ(Table().CueCount(), 5);
  // At their own times, each behind the row it was copied from.
  const char* comments[] = {"row0", "row1", "row1", "row2", "row2"};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(Cell(r, 8).substr(0, 4), comments[r]) << "row " << r;
  EXPECT_EQ(Cell(2, 10), "*") << "pasted rows are marked as a loaded block";
  Chord(Qt::ControlModifier, Qt::Key_Z);
  EXPECT_EQ(Now(), before);

  // Text that is no dump form is refused, naming its line.
  QApplication::clipboard()->setText(QStringLiteral("first line\nsecond line\n"));
  boxes_.Clear();
  Chord(Qt::ControlModifier, Qt::Key_V);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_NE(boxes_.Shown()[0].text.find("1"), std::string::npos) << boxes_.Shown()[0].text;
  EXPECT_EQ(Now(), before);
}

// Rows copied into a text editor (which keeps only the text, and where
// the user changed a comment) and pasted back from there: the rows again,
// as the text now reads.
TEST_F(UndoUiTest, RowsCopiedIntoTextComeBackFromTheText) {
  StartEditing();
  for (int i = 0; i < 2; ++i) {
    GoTo(i, 3);
    Type(i == 0 ? "dab" : "fc");
    TypeInto(i, 1, "000" + std::to_string(i + 2) + "500");
    TypeInto(i, 8, "row" + std::to_string(i));
  }
  Click(0, 10);
  Click(1, 10);
  Chord(Qt::ControlModifier, Qt::Key_C);
  std::string text = QApplication::clipboard()->text().toStdString();
  const std::size_t at = text.find("row1");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 4, "edit");
  QApplication::clipboard()->setText(QString::fromStdString(text));
  ASSERT_FALSE(QApplication::clipboard()->mimeData()->hasFormat(QString::fromLatin1(CueRowsMimeType)));

  std::vector<std::vector<std::string>> copied;
  for (int r = 0; r < 2; ++r) {
    copied.emplace_back();
    for (int c = 1; c <= 8; ++c) copied.back().push_back(Cell(r, c));
  }
  copied[1][7].replace(0, 4, "edit");
  boxes_.Answer(MsgAnswer::No);  // a new show, the typed one dropped
  Program().Commands().NeueDatei1Click();
  ASSERT_EQ(Table().CueCount(), 0);
  boxes_.Answer(MsgAnswer::No);  // at their own times
  Chord(Qt::ControlModifier, Qt::Key_V);
  ASSERT_EQ(Table().CueCount(), 2);
  for (int r = 0; r < 2; ++r) {
    for (int c = 1; c <= 8; ++c)
      EXPECT_EQ(Cell(r, c), copied[static_cast<std::size_t>(r)][static_cast<std::size_t>(c - 1)]) << r << "," << c;
  }
}

TEST_F(UndoUiTest, CutTakesTheRowsAwayAsOneStep) {
  StartEditing();
  for (int i = 0; i < 3; ++i) {
    GoTo(i, 3);
    Type("s");
  }
  const TableSnapshot before = Now();
  GoTo(1, 3);
  Chord(Qt::ControlModifier, Qt::Key_X);
  EXPECT_EQ(Table().CueCount(), 2);
  Chord(Qt::ControlModifier, Qt::Key_Z);
  EXPECT_EQ(Now(), before);
}

}  // namespace
}  // namespace lumora::test
