// A termination signal while the memory functions talk to the controller
// stand-in on a pty, at many moments of the directory read and the upload:
// the exchange gives up first, then the program shuts down and closes the
// line, never the other way round. Its own main blocks the signals before
// any thread exists, as lmr32 does.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QAction>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "controller/memory_dialog.h"
#include "controller/serial_transport.h"
#include "devices/ctlsim_process.h"
#include "platform/serial_port.h"
#include "platform/termination_signals.h"
#include "controller/program_tools.h"
#include "shell/program_parts.h"
#include "tests/controller/linked_controls.h"
#include "tests/shell/ui_fixture.h"

namespace lumora::test {
namespace {

int signalFd = -1;

class MemorySignal : public UiTest {
 protected:
  ControllerLink link;
  HardwareIdentity hardware;
};

TEST_F(MemorySignal, ASignalAtAnyMomentEndsTheExchangeFirstAndThenTheProgram) {
  ASSERT_GE(signalFd, 0);
  // From the first wait of the directory read to the end of the upload
  // (100 cues: about two seconds on the line).
  for (int delayMs = 0; delayMs <= 2400; delayMs += 150) {
    SCOPED_TRACE("SIGTERM after " + std::to_string(delayMs) + " ms");
    CtlsimProcess sim;
    ASSERT_TRUE(sim.Start(CtlsimBesideThisProgram(), {"--family", "3"}, 10000)) << sim.error();
    SerialPort port;
    ASSERT_TRUE(port.Open(sim.ptyPath())) << port.ErrorText();
    auto line = std::make_unique<SerialTransport>(port);
    link.Transport = line.get();
    link.ProjectorsActive = true;
    hardware.HardwareType = 3;
    LinkedControls controls{link};

    ProgramSetup setup;
    setup.settingsFolder = home_.path();
    setup.messages = &boxes_;
    setup.dialogs = &dialogs_;
    bool exchangeRunning = false;
    bool closedUnderTheExchange = false;
    // Shutdown closes the line: what the exchange must outlive.
    class CloseWatch final : public NoProgramParts {
     public:
      explicit CloseWatch(std::function<void()> onClose) : onClose_(std::move(onClose)) {}
      void CloseTransport() override { onClose_(); }

     private:
      std::function<void()> onClose_;
    } closeWatch([&] {
      closedUnderTheExchange = closedUnderTheExchange || exchangeRunning;
      link.Transport = nullptr;
      line.reset();
      port.Close();
    });
    setup.parts = &closeWatch;
    program_ = std::make_unique<ShellProgram>(state_, settings_, setup);
    program_->WatchTerminationSignals(signalFd);
    program_->Start();
    state_.TransportAvailable = true;
    settings_.VexioActive = false;
    CueTable& table = program_->Table();
    for (int i = 0; i < 100; ++i) table[static_cast<std::uint16_t>(i)] = Cue(CueType::Altn, 20 * i, 1);
    table.SetCueCount(100);
    table.SetModified(false);
    auto tools = std::make_unique<ProgramControllerTools>(*program_, state_, settings_, link, hardware, controls);
    tools->Wire();
    boxes_.Answer(MsgAnswer::Yes);  // overwrite slot 1

    QTimer transmit;
    QObject::connect(&transmit, &QTimer::timeout, [&] {
      if (!tools->MemoryDlg()->isVisible()) return;
      transmit.stop();
      tools->MemoryDlg()->OKBtn()->click();
    });
    transmit.start(10);
    QTimer::singleShot(delayMs, [] { ::kill(::getpid(), SIGTERM); });
    exchangeRunning = true;
    program_->Form().Entry("Memoryfuncs")->trigger();
    exchangeRunning = false;
    transmit.stop();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!program_->HasShutDown() && std::chrono::steady_clock::now() < deadline) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_TRUE(program_->HasShutDown());
    EXPECT_FALSE(closedUnderTheExchange);
    EXPECT_EQ(link.Transport, nullptr) << "the shutdown closed the line";
    for (const RecordedMessage& m : boxes_.Shown()) {
      EXPECT_EQ(m.text, "Wollen Sie den Speicher Nr. 1 überschreiben ?") << "no other box while ending";
    }
    EXPECT_FALSE(TerminationSignalPending(signalFd));

    tools.reset();  // its dialogs before the window they belong to
    program_.reset();
    boxes_.Clear();
    state_ = ShellState{};
    link = ControllerLink{};
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace lumora::test

int main(int argc, char** argv) {
  // Before QApplication starts a thread, so that every thread blocks them.
  lumora::test::signalFd = lumora::OpenTerminationSignalFd();
  ::testing::InitGoogleTest(&argc, argv);
  lumora::test::App();
  return RUN_ALL_TESTS();
}
