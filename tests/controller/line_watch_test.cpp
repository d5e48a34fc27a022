// The line to the controller lost and found again: refused writes counted
// on every path to the controller, and the watch on real ptys whose far
// end goes away, with a symbolic link as the configured name that is
// pointed at a new pty when the device comes back.
#include "controller/line_watch.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "controller/paced_send.h"
#include "controller/prepare.h"
#include "controller/serial_transport.h"
#include "tests/controller/recording_transport.h"
#include "tests/show/temp_dir.h"
#include "tests/support/test_pty.h"

namespace lumora {
namespace {

using test::Pty;

// A link that takes nothing, as a card whose ring no longer drains.
class RefusingTransport final : public test::RecordingTransport {
 public:
  bool WriteBytes(const std::uint8_t*, std::size_t) override { return false; }
};

class NoWait final : public TransmitDrain {
 public:
  bool WaitTransmitEmpty(int) override { return true; }
};

TEST(LinkRefusals, EveryWayToTheControllerCountsARefusedWrite) {
  std::vector<CueRecord> records(3, BlankCue());
  records[0].Type = static_cast<std::uint8_t>(CueType::Ctrl);
  struct Case {
    const char* what;
    std::function<void(ControllerLink&)> write;
  } cases[] = {
      {"a command", [](ControllerLink& l) { SendCommand(l, "Y10101"); }},
      {"a line", [](ControllerLink& l) { SendLine(l, "O0"); }},
      {"the release",
       [](ControllerLink& l) {
         NoWait drain;
         ReleaseController(l, drain);
       }},
      {"a paced cue", [&](ControllerLink& l) { SendPacedCue(l, SerialPacing, records, 1, 0, 0); }},
  };
  for (const Case& c : cases) {
    RefusingTransport refusing;
    ControllerLink link;
    link.ProjectorsActive = true;
    link.Transport = &refusing;
    c.write(link);
    EXPECT_GT(link.RefusedWrites, 0u) << c.what;
    test::RecordingTransport taking;
    link.Transport = &taking;
    link.RefusedWrites = 0;
    c.write(link);
    EXPECT_EQ(link.RefusedWrites, 0u) << c.what << " taken";
  }
}

struct RecordedEvents final : LineEvents {
  std::vector<LinkLoss> lost;
  std::vector<std::string> back;
  void LineLost(const LinkLoss& loss) override { lost.push_back(loss); }
  void LineBack(const std::string& device) override { back.push_back(device); }
};

// The configured name of the line: a symbolic link to a pty, pointed
// elsewhere in one step as udev does for /dev/serial/by-id/.
class LineWatchOnPty : public ::testing::Test {
 protected:
  lumora::testing::TempDir dir;
  std::string name = dir / "COM1";
  SerialPort port;
  SerialTransport line{port};
  ControllerLink link;
  RecordedEvents events;
  LineWatch watch{link, line, events};
  std::int64_t nowMs = 0;

  void SetUp() override {
    link.Transport = &line;
    link.ProjectorsActive = true;
  }
  void PointAt(const std::string& device) {
    const std::string fresh = name + ".new";
    ASSERT_EQ(symlink(device.c_str(), fresh.c_str()), 0) << std::strerror(errno);
    ASSERT_EQ(rename(fresh.c_str(), name.c_str()), 0) << std::strerror(errno);
  }
  // Polls as the display tick does, a step of 200 ms each, until done()
  // or at most limit_ms of real time.
  bool PollUntil(const std::function<bool()>& done, int limit_ms = 3000) {
    for (int waited = 0; waited <= limit_ms; waited += 20) {
      watch.Poll(nowMs += 200);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

TEST_F(LineWatchOnPty, AFarEndClosedIsToldOnceAndTheDeviceBackUnderItsNameIsReopened) {
  Pty first;
  ASSERT_NO_FATAL_FAILURE(PointAt(first.path));
  ASSERT_TRUE(port.Open(name)) << port.ErrorText();
  watch.Poll(nowMs);
  EXPECT_EQ(watch.State(), LineState::Up);

  first.CloseFar();
  ASSERT_TRUE(PollUntil([&] { return !events.lost.empty(); })) << "the loss was never told";
  EXPECT_EQ(events.lost[0], (LinkLoss{name, std::strerror(EIO)}));
  EXPECT_FALSE(port.IsOpen()) << "the lost device is let go";
  // The name points at nothing now: the line stays lost, told once.
  for (int i = 0; i < 10; ++i) watch.Poll(nowMs += 1000);
  EXPECT_EQ(events.lost.size(), 1u);
  EXPECT_TRUE(events.back.empty());
  EXPECT_EQ(watch.State(), LineState::Lost);

  Pty second;
  ASSERT_NO_FATAL_FAILURE(PointAt(second.path));
  ASSERT_TRUE(PollUntil([&] { return !events.back.empty(); }));
  EXPECT_EQ(events.back, std::vector<std::string>{name});
  EXPECT_EQ(watch.State(), LineState::Back);
  ASSERT_TRUE(watch.Reconnect());
  EXPECT_EQ(watch.State(), LineState::Up);
  EXPECT_EQ(port.Path(), name);
  SendLine(link, "Y10101");
  EXPECT_EQ(second.ReadFar(7, 3000), "Y10101\r");
  watch.Poll(nowMs += 200);
  EXPECT_EQ(events.lost.size(), 1u) << "the new line is up";
}

TEST_F(LineWatchOnPty, AFailedReconnectLooksAgainAndADeclinedLineIsLostAgainAtTheNextRefusal) {
  Pty first;
  ASSERT_NO_FATAL_FAILURE(PointAt(first.path));
  ASSERT_TRUE(port.Open(name));
  first.CloseFar();
  ASSERT_TRUE(PollUntil([&] { return !events.lost.empty(); }));

  Pty second;
  ASSERT_NO_FATAL_FAILURE(PointAt(second.path));
  ASSERT_TRUE(PollUntil([&] { return watch.State() == LineState::Back; }));
  // Gone again before the user said yes.
  ASSERT_EQ(unlink(name.c_str()), 0);
  EXPECT_FALSE(watch.Reconnect());
  EXPECT_EQ(watch.State(), LineState::Lost);
  EXPECT_EQ(watch.LastLoss(), (LinkLoss{name, std::strerror(ENOENT)}));

  ASSERT_NO_FATAL_FAILURE(PointAt(second.path));
  ASSERT_TRUE(PollUntil([&] { return watch.State() == LineState::Back; }));
  EXPECT_EQ(events.back.size(), 2u);
  watch.Decline();
  for (int i = 0; i < 5; ++i) watch.Poll(nowMs += 1000);
  EXPECT_EQ(watch.State(), LineState::Declined) << "a declined line is not offered again by itself";
  // Sync pressed: its bytes are refused, and the line is lost again.
  SendLine(link, "G");
  watch.Poll(nowMs += 200);
  EXPECT_EQ(watch.State(), LineState::Lost);
  EXPECT_EQ(events.lost.size(), 2u);
}

TEST(LineWatch, ALinkThatRefusesBytesIsLostWithoutAReasonAndNeverBack) {
  RefusingTransport refusing;
  ControllerLink link;
  link.ProjectorsActive = true;
  link.Transport = &refusing;
  NoReopen card("VEXIO");
  RecordedEvents events;
  LineWatch watch(link, card, events);
  watch.Poll(0);
  EXPECT_TRUE(events.lost.empty()) << "nothing was refused yet";
  SendCommand(link, "Y10101");
  watch.Poll(200);
  ASSERT_EQ(events.lost.size(), 1u);
  EXPECT_EQ(events.lost[0], (LinkLoss{"VEXIO", ""}));
  for (std::int64_t t = 1000; t < 10000; t += 1000) watch.Poll(t);
  EXPECT_TRUE(events.back.empty());
  EXPECT_FALSE(watch.Reconnect());
}

}  // namespace
}  // namespace lumora
