// The program's composition in this process, on a private session bus
// (the test runs under dbus-run-session) with lumora-cadenz playing cadenz
// AV and lumora-ctlsim on COM1: what one subsystem asks of another reaches
// it through the composition, as in lmr32.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <chrono>
#include <functional>
#include <memory>

#include "devices/ctlsim_process.h"
#include "dde/program_dde.h"
#include "editor/cue_grid.h"
#include "editor/grid_editing.h"
#include "shell/program.h"
#include "tests/dde/bus_helpers.h"
#include "tests/shell/program_fixture.h"

namespace lumora::test {
namespace {

// The scripted boxes, with a step a test runs while a question is open: what
// a user or another caller may do meanwhile.
class BoxesWithAStep : public ScriptedMessageBoxService {
 public:
  MsgAnswer ShowMessage(MsgKind kind, MsgButtons buttons, const std::string& text) override {
    if (whileOpen) whileOpen();
    return ScriptedMessageBoxService::ShowMessage(kind, buttons, text);
  }
  std::function<void()> whileOpen;
};

class ProgramOnBus : public ProgramUiTest {
 protected:
  void SetUp() override {
    ProgramUiTest::SetUp();
    ASSERT_TRUE(cadenz.Start(QStringLiteral(LUMORA_CADENZ_PATH), {}));
    ASSERT_EQ(cadenz.Line(10000), "ready");
    ASSERT_TRUE(ctlsim.Start(CtlsimBesideThisProgram(), {}, 10000)) << ctlsim.error();
    WritePorts(home_.path(), ctlsim.ptyPath(), Path("no-com2"));
    // Two cues, 15 s and 25 s into the show.
    WriteShow(Path("two.lmr"), {Cue(CueType::Altn, 300, 1), Cue(CueType::Altn, 500, 2)});
    program = std::make_unique<Program>(ProgramRun{.settingsFolder = home_.path(),
                                                   .shows = {Path("two.lmr")},
                                                   .messages = &boxes,
                                                   .clockSource = ClockSourceTcInt});
    program->Start(-1);
    ASSERT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
    // cadenz AV answers the program's first request from the event loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!program->Dde().Connected() && std::chrono::steady_clock::now() < deadline) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(program->Dde().Connected()) << "cadenz AV did not answer";
  }
  void TearDown() override {
    EndProgram();
    ctlsim.Stop();
    ProgramUiTest::TearDown();
  }
  PlaybackEngine& Engine() { return *program->Playback().Engine(); }

  test::Run OpenOverTheBus(const std::string& path) {
    return Gdbus({"call", "--session", "--dest", "net.lumora.AVClient", "--object-path", "/Lumora", "--method",
                  "net.lumora.Lumora.Open", QString::fromStdString(path)});
  }

  BoxesWithAStep boxes;
  Child cadenz;
  CtlsimProcess ctlsim;
};

TEST_F(ProgramOnBus, ACursorStepInEditModeLocatesTheEnginesClockAndTellsCadenz) {
  program->Shell().Form().MGrid()->SetCurrentCell(1, 1);
  EXPECT_EQ(Engine().Clock().Now(), 499) << "one step before the row's cue";
  EXPECT_NE(cadenz.LineWith("\"text\":\"00:00:24:950\"", 5000), "") << "SetTime of the row's cue, one step before";
}

TEST_F(ProgramOnBus, TheModeButtonsThemselvesArePokedToCadenz) {
  const MainFormButtons& b = program->Shell().Form().Buttons();
  ASSERT_TRUE(b.BtnPlay->isEnabled()) << "a line to the controller was found";
  b.BtnPlay->click();
  EXPECT_TRUE(Engine().Playing());
  const TMainForm& f = program->Shell().Form();
  for (QLabel* menu : {f.MenuDatei(), f.MenuEdit(), f.MenuBlock(), f.MenuTool(), f.MenuHilfe()}) {
    EXPECT_FALSE(menu->isEnabled()) << menu->objectName().toStdString() << " is open to editing in Play";
  }
  EXPECT_NE(cadenz.LineWith("\"item\":\"Play\"", 5000), "");
  b.BtnEdit->click();
  EXPECT_FALSE(Engine().Playing());
  EXPECT_TRUE(f.MenuEdit()->isEnabled());
  EXPECT_NE(cadenz.LineWith("\"item\":\"Stop\"", 5000), "");
}

TEST_F(ProgramOnBus, TheDisplayTickShowsTheGridsColumnHint) {
  // The entry row: no cue there, so the clock is not located (which would
  // show the jump message instead).
  program->Shell().Form().MGrid()->SetCurrentCell(2, 3);
  program->Shell().Form().MessageBar()->clear();
  Engine().DispTimerTimer();
  const std::string hint = program->Shell().Editing().CurrentHint();
  EXPECT_FALSE(hint.empty());
  EXPECT_EQ(program->Shell().Form().MessageBar()->text().toStdString(), hint);
}

// Open of a modified show asks about the changes, as the File menu does,
// but not inside the call: the call's answer waits for the user's and
// carries the outcome.
TEST_F(ProgramOnBus, OpenOfAModifiedShowAsksFirstAndAnswersWithTheOutcome) {
  WriteShow(Path("other.lmr"), {Cue(CueType::Altn, 100, 1)});
  struct Case {
    MsgAnswer answer;
    bool opens;
  };
  for (const Case c : {Case{MsgAnswer::Cancel, false}, Case{MsgAnswer::No, true}}) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    program->Shell().Table().SetModified(true);
    boxes.Clear();
    boxes.Answer(c.answer);
    const test::Run r = OpenOverTheBus(Path("other.lmr"));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("two"), std::string::npos) << boxes.Shown()[0].text;
    EXPECT_EQ(r.exitCode == 0, c.opens) << r.err;
    EXPECT_EQ(program->Shell().Files().CurrentFileName, Path(c.opens ? "other.lmr" : "two.lmr"));
    if (!c.opens) {
      EXPECT_NE(r.err.find("kept"), std::string::npos) << r.err;
    }
  }
}

// While the save question is open, Play may be pressed (by the user in the
// main window or by another call): the show must not be replaced under the
// running show, whatever the answer.
TEST_F(ProgramOnBus, PlayStartedWhileOpensQuestionIsOpenKeepsTheShow) {
  WriteShow(Path("other.lmr"), {Cue(CueType::Altn, 100, 1)});
  program->Shell().Table().SetModified(true);
  const MainFormButtons& b = program->Shell().Form().Buttons();
  ASSERT_TRUE(b.BtnPlay->isEnabled());
  boxes.whileOpen = [&b] {
    if (b.BtnPlay->isEnabled()) b.BtnPlay->click();
  };
  boxes.Answer(MsgAnswer::No);
  const test::Run r = OpenOverTheBus(Path("other.lmr"));
  boxes.whileOpen = nullptr;
  EXPECT_TRUE(Engine().Playing());
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("NotAvailable"), std::string::npos) << r.err;
  EXPECT_EQ(program->Shell().Files().CurrentFileName, Path("two.lmr"));
  EXPECT_EQ(program->Shell().Table().CueCount(), 2);
  b.BtnEdit->click();
}

}  // namespace
}  // namespace lumora::test
