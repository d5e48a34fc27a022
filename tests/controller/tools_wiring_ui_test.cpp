// The controller's tools in the main window: which entries are enabled,
// the Alt keys, the preview's resync to the grid row on closing, and the
// memory functions' upload against the controller stand-in on a pty.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include "controller/memory_dialog.h"
#include "controller/preview_dialog.h"
#include "controller/serial_transport.h"
#include "devices/ctlsim_process.h"
#include "platform/serial_port.h"
#include "show/clock_source.h"
#include "shell/main_form.h"
#include "controller/program_tools.h"
#include "tests/controller/linked_controls.h"
#include "tests/controller/recording_transport.h"
#include "tests/shell/ui_fixture.h"

namespace lumora::test {
namespace {

// Runs ProgramControllerTools inside a started main window. A test starts the program, sets the
// state and settings the tools depend on, builds the tools and calls Wire, then works through menu
// entries, signals or direct calls. Dialogs block their caller, so whatever acts on an open dialog
// is put on a timer beforehand. The link is shared by the tools and the controls, and its mirror
// shows the lamp state during and after a preview; it is declared before the controls, which are
// built from it.
class ToolsWiring : public UiTest {
 protected:
  RecordingTransport transport;
  ControllerLink link;
  HardwareIdentity hardware;
  LinkedControls controls{link};
};

TEST_F(ToolsWiring, MemoryFunctionsOnlyOnASerialLineTheOthersAlways) {
  struct Case {
    bool transport, vexio, memory;
  } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    ShellProgram& program = Start();
    // Set before the tools are built and wired, since the entry's state is checked straight
    // afterwards with nothing in between to refresh it.
    state_.TransportAvailable = c.transport;
    settings_.VexioActive = c.vexio;
    ProgramControllerTools tools(program, state_, settings_, link, hardware, controls);
    tools.Wire();
    TMainForm& f = program.Form();
    EXPECT_EQ(f.Entry("Memoryfuncs")->isEnabled(), c.memory) << c.transport << c.vexio;
    EXPECT_TRUE(f.Entry("FormatiereTC1")->isEnabled());
    EXPECT_TRUE(f.Entry("EntryPreview")->isEnabled());
    EXPECT_NE(f.findChild<QShortcut*>("AltPreviewA"), nullptr);
    EXPECT_NE(f.findChild<QShortcut*>("AltPreviewO"), nullptr);
    EXPECT_EQ(f.findChild<QShortcut*>("AltPreviewP"), nullptr) << "Alt+P is Play";
  }
}

TEST_F(ToolsWiring, PreviewIgnoredInPlayAndResyncedToTheRowAfterwards) {
  ShellProgram& program = Start();
  link.Transport = &transport;
  link.ProjectorsActive = true;
  ProgramControllerTools tools(program, state_, settings_, link, hardware, controls);
  tools.Wire();
  controls.play = true;
  bool shown = false;
  // Should the dialog open against expectation, this runs in its loop and closes it, so the test
  // fails instead of hanging. Otherwise it waits for processEvents below, which must run it before
  // the locals it refers to change their use.
  QTimer::singleShot(0, [&] {
    shown = tools.PreViewDlg()->isVisible();
    if (shown) tools.PreViewDlg()->reject();
  });
  tools.PreViewClick(2);
  QApplication::processEvents();
  EXPECT_FALSE(shown);
  EXPECT_TRUE(transport.writes.empty());

  controls.play = false;
  std::uint16_t lampsInside = 0;
  QTimer::singleShot(0, [&] {
    lampsInside = link.Mirror.LampMask;
    tools.PreViewDlg()->OKBtn()->click();
  });
  // Goes through the form's signal, so it tests the connection made by Wire as well; the click in
  // play above called the tools directly.
  emit program.Form().previewClicked(2);
  EXPECT_EQ(lampsInside, 1u << 2) << "C alone while previewing";
  EXPECT_EQ(link.Mirror.LampMask, 0) << "back to the (empty) show at the grid row";
  EXPECT_EQ(controls.model.LampMask, 0);
}

TEST_F(ToolsWiring, TheUploadHeaderNamesTheClockSourceInUseNotTheSavedOne) {
  // Saved and used sources differ in each case, so a header written from the settings would show
  // the wrong name in the first two. The wave clock counts as internal.
  struct Case {
    std::uint8_t saved, inUse;
    const char* clk;
  } cases[] = {{ClockSourceTcExt, ClockSourceTcInt, "int "},  // F9 or --clock int
               {ClockSourceTcInt, ClockSourceTcExt, "ext "},
               {ClockSourceTcExt, ClockSourceWave, "int "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.saved) + " saved, " + std::to_string(c.inUse) + " in use");
    CtlsimProcess sim;
    ASSERT_TRUE(sim.Start(CtlsimBesideThisProgram(), {"--family", "3"}, 10000)) << sim.error();
    SerialPort port;
    ASSERT_TRUE(port.Open(sim.ptyPath())) << port.ErrorText();
    SerialTransport line{port};
    link.Transport = &line;
    link.ProjectorsActive = true;
    hardware.HardwareType = 3;
    LinkedControls inUse{link, c.inUse};
    ShellProgram& program = Start();
    state_.TransportAvailable = true;
    settings_.VexioActive = false;
    settings_.ClockSource = c.saved;
    // Held by pointer so that it can be destroyed before the window at the end of each round.
    auto tools = std::make_unique<ProgramControllerTools>(program, state_, settings_, link, hardware, inUse);
    tools->Wire();
    // Queued in advance, because the question comes up while trigger() below is still blocking.
    boxes_.Answer(MsgAnswer::Yes);  // overwrite slot 1
    // The dialog opens once the directory is read; transmit into slot 1.
    QTimer poll;
    // The trigger below blocks until the dialog closes, so the click has to come from a timer that
    // runs meanwhile. It does nothing until the dialog is visible.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!tools->MemoryDlg()->isVisible()) return;
      // Stopped before the click: if the click runs an event loop of its own, another timeout
      // would find the dialog still visible and click again.
      poll.stop();
      tools->MemoryDlg()->OKBtn()->click();
    });
    poll.start(20);
    program.Form().Entry("Memoryfuncs")->trigger();
    poll.stop();
    ASSERT_NE(sim.ReadLine(5000).find("\"stored\""), std::string::npos);

    // Set again for reading back, whatever the upload left here.
    link.ProjectorsActive = true;
    SleepingWaits waits;
    MemoryExchange ex{link, inUse.replies, waits};
    MemoryDirectory dir;
    ASSERT_TRUE(ReadDirectory(ex, 3, dir));
    EXPECT_EQ(DirectoryRow(dir, 0)[4], c.clk);
    tools.reset();  // its dialogs before the window they belong to
    program_->Form().close();
    program_.reset();
    port.Close();
    // The transport is a local of this round, so the link, which lives on, must not keep pointing
    // to it.
    link.Transport = nullptr;
    boxes_.Clear();
  }
}

}  // namespace
}  // namespace lumora::test
