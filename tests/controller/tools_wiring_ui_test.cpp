// The controller's tools in the main window: which entries are enabled,
// the Alt keys, and the preview's resync to the grid row on closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include "controller/preview_dialog.h"
#include "shell/main_form.h"
#include "controller/program_tools.h"
#include "tests/controller/linked_controls.h"
#include "tests/controller/recording_transport.h"
#include "tests/shell/ui_fixture.h"

namespace lumora::test {
namespace {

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
  emit program.Form().previewClicked(2);
  EXPECT_EQ(lampsInside, 1u << 2) << "C alone while previewing";
  EXPECT_EQ(link.Mirror.LampMask, 0) << "back to the (empty) show at the grid row";
  EXPECT_EQ(controls.model.LampMask, 0);
}

}  // namespace
}  // namespace lumora::test
