// The real main window with a controller link of the test's choosing and a
// clock the test can read, plus what a user does to the grid: go to a
// cell, type into it as the keyboard would, click and drag with the mouse.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include "controller/controller_commands.h"
#include "controller/memory_transport.h"
#include "editor/cue_grid.h"
#include "editor/cue_grid_model.h"
#include "show/grid_text.h"
#include "show/show_time.h"
#include "tests/shell/ui_fixture.h"

namespace lumora::test {

// A clock that keeps what it was set to; its source is TC int unless the
// test chooses another.
struct KeptTestClock : ShowClock {
  std::int32_t counter = -1;
  std::uint8_t source = 1;
  std::int32_t ReadCounter() override { return counter; }
  void SetClock(std::int32_t t) override { counter = static_cast<std::int32_t>(CounterOfShowTime(t)); }
  std::uint8_t CurrentClockSource() override { return source; }
};

class EditingUiTest : public UiTest {
 protected:
  ShellProgram& StartEditing(std::vector<std::string> args = {}) {
    link_.Transport = transport_;
    ProgramSetup setup;
    setup.settingsFolder = home_.path();
    setup.arguments = std::move(args);
    setup.messages = &boxes_;
    setup.dialogs = &dialogs_;
    setup.link = &link_;
    setup.clock = &clock_;
    program_ = std::make_unique<ShellProgram>(state_, settings_, setup);
    program_->Start();
    program_->Form().show();
    program_->Form().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&program_->Form(), 5000));
    Grid()->setFocus();
    QApplication::processEvents();
    return *program_;
  }

  ShellProgram& Program() { return *program_; }
  CueGrid* Grid() { return program_->Form().MGrid(); }
  CueTable& Table() { return program_->Table(); }
  std::string Cell(int row, int col) { return CellText(Table(), row, col, settings_.TimeFormatSeconds); }
  // What the grid itself shows.
  std::string Shown(int row, int col) { return Grid()->model()->index(row, col).data().toString().toStdString(); }

  void GoTo(int row, int col) {
    Grid()->SetCurrentCell(row, col);
    Grid()->setFocus();
    QApplication::processEvents();
  }
  // Where typed keys go: the open cell editor, else the grid.
  QWidget* KeyTarget() {
    for (QLineEdit* e : Grid()->findChildren<QLineEdit*>(QStringLiteral("InplaceEditor")))
      if (e->isVisible()) return e;
    return Grid();
  }
  void Type(const std::string& text) {
    for (char c : text) {
      QTest::keyClick(KeyTarget(), c);
      QApplication::processEvents();
    }
  }
  void Key(Qt::Key key) {
    QTest::keyClick(KeyTarget(), key);
    QApplication::processEvents();
  }
  // Types into a cell edited in place and closes the editor with Enter.
  void TypeInto(int row, int col, const std::string& text) {
    GoTo(row, col);
    Type(text);
    Key(Qt::Key_Return);
  }

  QPoint CellCentre(int row, int col) {
    Grid()->scrollTo(Grid()->model()->index(row, col));
    return Grid()->visualRect(Grid()->model()->index(row, col)).center();
  }
  void Click(int row, int col, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(Grid()->viewport(), button, {}, CellCentre(row, col));
    QApplication::processEvents();
  }
  // Press on the first cell, move over the others with the button held,
  // release on the last.
  void Drag(int col, int fromRow, int toRow) {
    QWidget* vp = Grid()->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, CellCentre(fromRow, col));
    for (int r = fromRow + 1; r <= toRow; ++r) {
      QPoint p = CellCentre(r, col);
      QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(vp, &move);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, {}, CellCentre(toRow, col));
    QApplication::processEvents();
  }
  QMenu* Popup(const char* name) { return program_->Form().findChild<QMenu*>(QString::fromLatin1(name)); }
  // Right click on a cell, then a click on the popup's item.
  void PickFromPopup(int row, int col, const char* menu, const char* item) {
    Click(row, col, Qt::RightButton);
    QMenu* m = Popup(menu);
    ASSERT_NE(m, nullptr) << menu;
    ASSERT_TRUE(m->isVisible()) << menu;
    QAction* a = m->findChild<QAction*>(QString::fromLatin1(item));
    ASSERT_NE(a, nullptr) << item;
    QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a).center());
    QApplication::processEvents();
    EXPECT_FALSE(m->isVisible());
  }

  KeptTestClock clock_;
  MemoryTransport wire_;
  ControllerTransport* transport_ = &wire_;
  ControllerLink link_;
};

}  // namespace lumora::test
