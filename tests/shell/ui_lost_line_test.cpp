// lmr32's main window when its line to the controller goes away and comes
// back: COM1 is a symbolic link to a pty, as /dev/serial/by-id/ names an
// adapter; the pty's far end is closed, and a new pty under the same name
// stands for the adapter plugged in again.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "controller/controller_commands.h"
#include "playback/line_notice.h"
#include "shell/main_form.h"
#include "shell/program.h"
#include "tests/shell/program_fixture.h"
#include "tests/support/test_pty.h"

namespace lumora::test {
namespace {

class LostLine : public ProgramUiTest {
 protected:
  // lmr32's composition with COM1 at the given name.
  ShellProgram& StartOn(const std::string& com1, const std::string& show) {
    WritePorts(home_.path(), com1, Path("no-com2"));
    program = std::make_unique<Program>(ProgramRun{.settingsFolder = home_.path(),
                                                   .shows = {show},
                                                   .messages = &boxes_,
                                                   .clockSource = ClockSourceTcInt});
    program->Start(-1);
    program->Shell().Form().show();
    return program->Shell();
  }
  void PointAt(const std::string& name, const std::string& device) {
    const std::string fresh = name + ".new";
    ASSERT_EQ(symlink(device.c_str(), fresh.c_str()), 0) << std::strerror(errno);
    ASSERT_EQ(rename(fresh.c_str(), name.c_str()), 0) << std::strerror(errno);
  }
  // Runs the event loop until done(), at most limit_ms.
  static bool RunUntil(const std::function<bool()>& done, int limit_ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limit_ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }
  std::string Bar() { return program->Shell().Form().MessageBar()->text().toStdString(); }
  LineNotice& Notice() { return *program->Notice(); }

};

TEST_F(LostLine, TheLossIsToldTheShowKeptAndTheDeviceBackIsOfferedAndTaken) {
  const std::string show = Path("show.LMR");
  WriteShow(show, {Cue(CueType::Ctrl, 20, 1), Cue(CueType::Ctrl, 1200, 1)});
  const std::string com1 = Path("COM1");
  Pty first;
  ASSERT_NO_FATAL_FAILURE(PointAt(com1, first.path));
  ShellProgram& p = StartOn(com1, show);
  ASSERT_TRUE(boxes_.Shown().empty()) << boxes_.Shown()[0].text;
  PlaybackEngine& engine = *program->Playback().Engine();
  engine.SetProjectorsActive(true);
  engine.BtnPlayClick(Sender::Button);
  ASSERT_FALSE(first.ReadFar(1, 3000).empty()) << "Sync reached the line";

  first.CloseFar();
  const std::string lost = "Line to the show controller lost: " + com1 + ": " + std::strerror(EIO);
  ASSERT_TRUE(RunUntil([&] { return !boxes_.Shown().empty(); })) << "no box told the loss; bar: " << Bar();
  EXPECT_EQ(boxes_.Shown()[0].kind, MsgKind::Error);
  EXPECT_EQ(boxes_.Shown()[0].text,
            lost + "\rThe show is kept. Once the device is back, you are offered to reconnect.");
  EXPECT_EQ(Bar(), lost);
  EXPECT_EQ(engine.Mode(), PlayMode::Edit);
  EXPECT_FALSE(engine.ProjectorsActive());
  EXPECT_EQ(p.Table().CueCount(), 2) << "the show is kept";
  EXPECT_TRUE(p.Form().Button("BtnSync")->isEnabled());

  // The adapter plugged in again: the same name, a new device.
  boxes_.Answer(MsgAnswer::Yes);
  Pty second;
  ASSERT_NO_FATAL_FAILURE(PointAt(com1, second.path));
  ASSERT_TRUE(RunUntil([&] { return Notice().Watch().State() == LineState::Up; })) << Bar();
  ASSERT_EQ(boxes_.Shown().size(), 2u);
  EXPECT_EQ(boxes_.Shown()[1].buttons, MsgButtons::YesNo);
  EXPECT_EQ(boxes_.Shown()[1].text, com1 + " is back.\rReconnect ?");
  EXPECT_EQ(Bar(), "Reconnected to " + com1 + ": Sync and Play go on with the show.");

  // Sync goes on on the new line.
  engine.SetProjectorsActive(true);
  const std::string sent = second.ReadFar(5, 3000);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], 'G') << "the reset's time-code setup first";
}

}  // namespace
}  // namespace lumora::test
