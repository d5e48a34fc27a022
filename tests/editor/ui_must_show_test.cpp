// A show written from an empty grid through the real widgets, once with
// the keyboard alone and once with the mouse, saved with "Save as..." and
// read back by lmrtool dump; and a walk down the grid with Sync on against
// lumora-ctlsim on a pty, whose projector state follows the cursor.
#include <QProcess>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "controller/serial_transport.h"
#include "devices/ctlsim_process.h"
#include "platform/serial_port.h"
#include "tests/editor/ui_editing_fixture.h"

namespace lumora::test {
namespace {

std::string Dump(const std::string& show, const QString& home) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LUMORA_HOME"), home);
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(LMRTOOL_PATH), {QStringLiteral("dump"), QString::fromStdString(show)});
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished(5000);
    ADD_FAILURE() << "lmrtool dump did not end";
    return {};
  }
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput().toStdString();
}

std::string Row(std::initializer_list<const char*> cells) {
  std::string line;
  for (const char* c : cells) {
    if (!line.empty() || c != *cells.begin()) line += '\t';
    line += c;
  }
  return line + "\n";
}

const std::string NoComment(20, ' ');

class MustShowTest : public EditingUiTest {
 protected:
  void SaveAs(const std::string& path) {
    dialogs_.Choose(path);
    Key(Qt::Key_F2);
    ASSERT_EQ(dialogs_.PendingChoices(), 0u) << "Save as did not ask for a name";
    EXPECT_FALSE(Table().Modified());
  }
};

TEST_F(MustShowTest, AShowTypedWithTheKeyboardAlone) {
  StartEditing();
  // Cue 0: DISS A+B at 2.5 s, a gap of 3 s (which makes cue 1), a comment,
  // the wait and block marks.
  GoTo(0, TypeColumn);
  Type("dab");
  Key(Qt::Key_Right);
  Type("02.5");
  Key(Qt::Key_Return);
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  Type("0300");
  Key(Qt::Key_Return);
  Key(Qt::Key_Right);
  Type("Anfang");
  Key(Qt::Key_Return);
  Key(Qt::Key_Home);
  Type("x*");
  // Cue 1: FADE C at 1 s to 70 %, then its time typed as 5 s.
  Key(Qt::Key_Down);
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  Type("fc");
  Key(Qt::Key_Right);
  Type("01,0");
  Key(Qt::Key_Return);
  Key(Qt::Key_Right);
  Type("7");
  for (int i = 0; i < 5; ++i) Key(Qt::Key_Left);
  Type("0005,00");
  Key(Qt::Key_Return);
  // Cue 2 on the entry row: PULS E, 0.3 s dark, 0.5 s light, relative
  // mark and a comment.
  Key(Qt::Key_Down);
  Key(Qt::Key_Right);
  Type("r");
  Key(Qt::Key_Right);
  Type("pe");
  Key(Qt::Key_Right);
  Type("3");
  Key(Qt::Key_Right);
  Type("5");
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  Type("Ende");
  Key(Qt::Key_Return);
  // Cue 3: CTRL over RC5 with two data bytes.
  Key(Qt::Key_Down);
  for (int i = 0; i < 5; ++i) Key(Qt::Key_Left);
  Type("cr");
  Key(Qt::Key_Right);
  Type("1f");
  Key(Qt::Key_Return);
  Key(Qt::Key_Right);
  Type("a0");
  Key(Qt::Key_Return);
  ASSERT_EQ(Table().CueCount(), 4);

  const std::string show = Path("typed.LMR");
  SaveAs(show);
  const std::string anfang = "Anfang" + std::string(14, ' ');
  const std::string ende = "Ende" + std::string(16, ' ');
  std::string want = Row({"X", " 0:00.00", "", "DISS", "AB", " 2.5", "", "05.00", anfang.c_str(), "0000", "*"}) +
                     Row({"", " 0:05.00", "", "FADE", "C", " 1.0", " 70", "00.00", NoComment.c_str(), "0001", ""}) +
                     Row({"", " 0:05.00", "R", "PULS", "E", " 0.3", " 0.5", "00.00", ende.c_str(), "0002", ""}) +
                     Row({"", " 0:05.00", "", "CTRL", "RC5  ", " 1F", " A0", "     ", NoComment.c_str(), "0003", ""}) +
                     Row({"", " 0:00.00", "", "    ", "", "", "", "     ", NoComment.c_str(), "0004", ""}) +
                     "[0004]\n";
  EXPECT_EQ(Dump(show, home_.path()), want);
}

TEST_F(MustShowTest, AShowMadeWithTheMouse) {
  StartEditing();
  PickFromPopup(0, TypeColumn, "PopupCuetyp", "DISS1");
  PickFromPopup(0, TargetColumn, "PopupMask", "MaskA");
  PickFromPopup(0, TargetColumn, "PopupMask", "MaskC");
  PickFromPopup(0, ParamColumn, "PopupRate", "Rate5");  // "2.0"
  PickFromPopup(1, TypeColumn, "PopupCuetyp", "FADE1");
  PickFromPopup(1, TargetColumn, "PopupMask", "MaskB");
  PickFromPopup(1, LevelColumn, "PopupLevel", "Level4");  // "50"
  PickFromPopup(2, TypeColumn, "PopupCuetyp", "PULS1");
  PickFromPopup(2, ParamColumn, "PopupPulse", "Pulse3");  // "0.3"
  PickFromPopup(2, LevelColumn, "PopupPulse", "Pulse9");  // "0.9"
  // Two seconds to cue 1, with two clicks below the gap bar's slider.
  Click(0, GapColumn, Qt::RightButton);
  auto* gapBar = Program().Form().findChild<QScrollBar*>(QStringLiteral("ScrollBar2"));
  ASSERT_TRUE(gapBar->isVisible());
  QTest::mouseClick(gapBar, Qt::LeftButton, {}, QPoint(gapBar->width() / 2, gapBar->height() - 20));
  QTest::mouseClick(gapBar, Qt::LeftButton, {}, QPoint(gapBar->width() / 2, gapBar->height() - 20));
  Drag(BlockMarkColumn, 0, 3);
  Click(1, WaitMarkColumn);
  Click(2, RelativeMarkColumn);
  ASSERT_EQ(Table().CueCount(), 3);

  const std::string show = Path("clicked.LMR");
  SaveAs(show);
  std::string want = Row({"", " 0:00.00", "", "DISS", "AC", " 2.0", "", "02.00", NoComment.c_str(), "0000", "*"}) +
                     Row({"X", " 0:02.00", "", "FADE", "B", " 2.0", " 50", "00.00", NoComment.c_str(), "0001", "*"}) +
                     Row({"", " 0:02.00", "R", "PULS", "", " 0.3", " 0.9", "     ", NoComment.c_str(), "0002", "*"}) +
                     Row({"", " 0:00.00", "", "    ", "", "", "", "     ", NoComment.c_str(), "0003", ""}) +
                     "[0003]\n";
  EXPECT_EQ(Dump(show, home_.path()), want);
}

// The stand-in's state file once it holds a state written after `since`.
std::string WaitForState(CtlsimProcess& sim, const std::string& path) {
  std::remove(path.c_str());
  sim.RequestState();
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

std::string SlidesOf(const std::string& json) {
  auto at = json.find("\"slides\":[");
  if (at == std::string::npos) return {};
  auto end = json.find(']', at);
  return json.substr(at + 10, end - at - 10);
}

TEST_F(MustShowTest, SteppingDownWithSyncOnMovesTheStandInsProjectors) {
  const std::string statePath = Path("ctlsim-state.json");
  CtlsimProcess sim;
  ASSERT_TRUE(sim.Start(CtlsimBesideThisProgram(), {"--state", statePath}, 10000)) << sim.error();
  SerialPort port;
  ASSERT_TRUE(port.Open(sim.ptyPath())) << port.ErrorText();
  SerialTransport line(port);
  transport_ = &line;
  link_.ProjectorsActive = true;

  std::vector<CueRecord> cues = {Cue(CueType::Tray, 0, 0x0001), Cue(CueType::Tray, 20, 0x0002),
                                 Cue(CueType::Next, 40, 0x0001), Cue(CueType::Tray, 60, 0x0004),
                                 Cue(CueType::Back, 80, 0x0002)};
  const std::uint8_t params[] = {12, 30, 3, 7, 1};
  for (std::size_t i = 0; i < cues.size(); ++i) cues[i].Param = params[i];
  WriteShow(Path("walk.LMR"), cues);
  StartEditing({Path("walk.LMR")});
  GoTo(0, CommentColumn);
  // One row down at a time: each step performs the cue left behind.
  std::vector<std::string> seen;
  const char* want[] = {"12,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", "12,30,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
                        "15,30,0,0,0,0,0,0,0,0,0,0,0,0,0,0", "15,30,7,0,0,0,0,0,0,0,0,0,0,0,0,0",
                        "15,29,7,0,0,0,0,0,0,0,0,0,0,0,0,0"};
  for (int step = 0; step < 5; ++step) {
    Key(Qt::Key_Down);
    ASSERT_TRUE(port.WaitTransmitEmpty(std::chrono::milliseconds(5000)));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the last CR reaches the stand-in
    EXPECT_EQ(SlidesOf(WaitForState(sim, statePath)), want[step]) << "after step " << step;
  }
  // Back up to row 2: the state just before cue 2 is rebuilt.
  GoTo(2, CommentColumn);
  ASSERT_TRUE(port.WaitTransmitEmpty(std::chrono::milliseconds(10000)));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(SlidesOf(WaitForState(sim, statePath)), "12,30,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
  program_->Table().SetModified(false);
  program_->Form().close();
  program_.reset();
  port.Close();
  EXPECT_EQ(sim.Stop(), 0);
}

}  // namespace
}  // namespace lumora::test
