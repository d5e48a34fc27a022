// The stand-in controller behind the simulated VEXIO card in this process:
// the card identified and given its driver, cues paced through liblmrtime's
// ring, the controller's G reply coming back through the card.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "bench/pacing_run.h"
#include "controller/card_transport.h"
#include "controller/replies.h"
#include "devices/ctlsim_card_link.h"
#include "devices/ctlsim_process.h"
#include "devices/simulated_vexio_card.h"
#include "lmrtime/lmrtime.h"
#include "platform/portio.h"
#include "shell/transport_selection.h"

#include "show/show_time.h"
#include "tests/support/counting_messages.h"

namespace lumora {
namespace {

using std::chrono::milliseconds;

using NoMessages = test::CountingMessages;

// Binds the reply parser to the ring's counter, so a reply that sets the time moves the same
// counter the paced output runs on. SetClock takes a show time and converts it first, while
// SetCounter takes a value already in counter units; mixing them up would put the clock at the
// wrong place.
class LmrtimeReplyClock final : public ReplyClock {
 public:
  std::int32_t ReadCounter() override { return READTIMECODE(); }
  void SetClock(std::int32_t t) override { SETTIMECODE(static_cast<std::int32_t>(CounterOfShowTime(t))); }
  std::uint8_t CurrentClockSource() override { return ClockSourceTcInt; }
  void SetCounter(std::int32_t c) override { SETTIMECODE(c); }
  bool ClockOn() override { return GETCLKON() != 0; }
  void FlagTimecodeJump() override {}
};

// The card at 0x370 with a stand-in controller behind it, the driver
// loaded and the 10 ms timer running.
class CardRig : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side from writing to one log.
    log_ = ::testing::TempDir() + "/ctlsim_card_" + std::to_string(getpid()) + ".log";
    logFile_ = std::fopen(log_.c_str(), "w");
    CtlsimConfig config;
    config.HardwareType = 8;
    config.HardwareVersion = 104;
    runner_ = std::make_shared<ControllerSimRunner>(config, -1, logFile_);
    // A fatal failure here or below skips the test body but still runs TearDown, which is why
    // TearDown checks runner_ and logFile_ for null.
    ASSERT_TRUE(runner_->Start());
    // Registered before SelectPortIo, whose settings name the card's controller as "internal".
    SetInternalCardController(std::make_shared<CtlsimCardLink>(runner_));
    PortIoSettings io;
    io.backend = PortIoBackend::Simulated;
    io.card.address = 0x370;
    io.card.cardNumber = 1234;
    io.card.controller = "internal";
    UseSimulatedVexioCard();
    ASSERT_TRUE(SelectPortIo(io).ok());
    // Reading the number back over the port bus shows that the simulated card answers at slot 0
    // before the driver is loaded into it.
    ASSERT_EQ(ReadVexioCardNumber(ProcessPortBus(), 0), 1234);
    ASSERT_TRUE(LoadVexioDriver(ProcessPortBus(), 0, DefaultVexioDriverPath(), 1000));
    INITLMRTIME(1);
    SETVEXIOADR(0x370);
    ASSERT_NE(MAKE10MSTIMER(), 0);
    link_.ProjectorsActive = true;
    link_.Transport = &transport_;
  }
  void TearDown() override {
    // The order runs from the sender back to the log: the timer stops first, then the card and its
    // controller are let go, and the runner stops before the file it was given is closed. The port
    // selection and the controller are process-wide, so leaving them set would carry this card
    // into the next test.
    KILLLMRTIME();
    SelectPortIo(PortIoSettings{});
    SetInternalCardController(nullptr);
    if (runner_) runner_->Stop();
    if (logFile_ != nullptr) std::fclose(logFile_);
    std::remove(log_.c_str());
  }

  std::string log_;
  std::FILE* logFile_ = nullptr;
  std::shared_ptr<ControllerSimRunner> runner_;
  // Declared ahead of link_, which keeps a raw pointer to it, so the transport is destroyed last.
  CardTransport transport_;
  ControllerLink link_;
};

TEST_F(CardRig, PacedCuesArriveInOrderAtTheirTimes) {
  const int count = 12;
  std::vector<CueRecord> show = MakePacingShow(count, 20, 80, 11, true);
  auto expected = ExpectedCommands(show, count);
  LmrtimePacingClock clock;
  ASSERT_TRUE(clock.Start());
  ASSERT_TRUE(RunPacedDispatch(link_, CardPacing, show, count, clock, 10000));
  std::this_thread::sleep_for(milliseconds(150));  // the last bytes leave the card
  // The log is read back by path, so lines still in this stream's buffer would be missed.
  std::fflush(logFile_);
  Lateness late = MeasureLateness(ReadCtlsimLog(log_), show, expected, clock);
  EXPECT_EQ(late.Mismatch, "");
  // Without this, an empty result would let the loop below pass having checked nothing.
  ASSERT_FALSE(late.Us.empty());
  // Microseconds: a command 15 ms early (-15000) passes and one 25 ms early fails. Lateness has no
  // upper limit here.
  for (std::size_t i = 0; i < late.Us.size(); ++i) EXPECT_GE(late.Us[i], -20000) << "command " << i;
}

TEST_F(CardRig, IdentificationComesBackThroughTheCard) {
  ResetController(link_, 0, 1);  // G, then ten empty frames
  ControllerReplies replies;
  HardwareIdentity hw;
  LmrtimeReplyClock clock;
  NoMessages messages;
  ReplyContext ctx{replies, hw, clock, messages, UiLanguage::English};
  auto until = std::chrono::steady_clock::now() + milliseconds(5000);
  // Type 0 stands for "not identified yet". The deadline turns a missing reply into failed
  // expectations after 5 s instead of a hang.
  while (hw.HardwareType == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(milliseconds(20));
    CommReceive(ctx, transport_, ReplyPollCount(true, transport_.ReceiveQueueCount()));
  }
  EXPECT_EQ(hw.HardwareType, 8);
  // The version travels as two hex digits: 104 is sent as 68, in "G8068", and is shown as 1.04.
  EXPECT_EQ(hw.HardwareVersion, 104);
  EXPECT_EQ(hw.LastHardwareText, "OSPREY Vers:  1.04");
  EXPECT_EQ(messages.shown, 0);
  // The identity can arrive while the empty frames are still queued, so the queue is drained
  // before the test ends.
  EXPECT_TRUE(transport_.WaitTransmitEmpty(5000));
  // The 1 passed to ResetController, carried to the controller in the G command.
  EXPECT_EQ(runner_->State().Tolerance, 1);
}

// The card set to pass its bytes to a lumora-ctlsim in its own process,
// through that program's pty.
TEST(CardToCtlsimPty, PacedCuesArriveInOrder) {
  std::string log = ::testing::TempDir() + "/ctlsim_cardpty_" + std::to_string(getpid()) + ".log";
  CtlsimProcess sim;
  ASSERT_TRUE(sim.Start(CtlsimBesideThisProgram(), {"--log", log}, 10000)) << sim.error();
  PortIoSettings io;
  io.backend = PortIoBackend::Simulated;
  io.card.address = 0x370;
  // A device path in place of "internal" sends the card's bytes to the other process.
  io.card.controller = sim.ptyPath();
  UseSimulatedVexioCard();
  ASSERT_TRUE(SelectPortIo(io).ok());
  // No card number is configured here, so only the card's presence is checked.
  ASSERT_NE(ReadVexioCardNumber(ProcessPortBus(), 0), NoVexioCard);
  ASSERT_TRUE(LoadVexioDriver(ProcessPortBus(), 0, DefaultVexioDriverPath(), 1000));
  INITLMRTIME(1);
  SETVEXIOADR(0x370);
  ASSERT_NE(MAKE10MSTIMER(), 0);
  CardTransport transport;
  ControllerLink link;
  link.ProjectorsActive = true;
  link.Transport = &transport;
  const int count = 8;
  std::vector<CueRecord> show = MakePacingShow(count, 20, 60, 3, true);
  auto expected = ExpectedCommands(show, count);
  LmrtimePacingClock clock;
  ASSERT_TRUE(clock.Start());
  ASSERT_TRUE(RunPacedDispatch(link, CardPacing, show, count, clock, 10000));
  std::this_thread::sleep_for(milliseconds(150));
  // The card lets go of the pty before the program is stopped, and the log is read only after that
  // program has ended.
  KILLLMRTIME();
  SelectPortIo(PortIoSettings{});
  EXPECT_EQ(sim.Stop(), 0);
  Lateness late = MeasureLateness(ReadCtlsimLog(log), show, expected, clock);
  EXPECT_EQ(late.Mismatch, "");
  for (std::size_t i = 0; i < late.Us.size(); ++i) EXPECT_GE(late.Us[i], -20000) << "command " << i;
  std::remove(log.c_str());
}

}  // namespace
}  // namespace lumora
