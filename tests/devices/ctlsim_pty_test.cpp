// lumora-ctlsim as a separate program on a real pty: identification,
// paced cues arriving at their times, the state dump.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/real_time.h"
#include "bench/pacing_run.h"
#include "controller/replies.h"
#include "controller/serial_transport.h"
#include "devices/ctlsim_core.h"
#include "devices/ctlsim_process.h"
#include "devices/ctlsim_runner.h"
#include "platform/serial_port.h"

#include "show/show_time.h"
#include "tests/support/counting_messages.h"

namespace lumora {
namespace {

using std::chrono::milliseconds;

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "/ctlsim_" + std::to_string(getpid()) + "_" + name;
}

// Reads replies until a CR came or the limit passed.
std::string ReadReply(SerialTransport& t, int limit_ms) {
  std::string got;
  auto until = std::chrono::steady_clock::now() + milliseconds(limit_ms);
  while (std::chrono::steady_clock::now() < until) {
    while (t.ReceiveQueueCount() > 0) got += static_cast<char>(t.ReadByte());
    if (got.find('\r') != std::string::npos) break;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return got;
}

// Asks the stand-in on its pty for its hardware identity ("G405") and
// returns the reply, "" when none came or the pty would not open.
std::string AskIdentity(const std::string& pty) {
  SerialPort port;
  if (!port.Open(pty)) {
    ADD_FAILURE() << port.ErrorText();
    return {};
  }
  SerialTransport transport(port);
  ControllerLink link;
  link.ProjectorsActive = true;
  link.Transport = &transport;
  SendTimecodeSetup(link, 0, 5);
  return ReadReply(transport, 5000);
}

using NoMessages = test::CountingMessages;

class StillClock final : public ReplyClock {
 public:
  std::int32_t counter = 0;
  std::int32_t ReadCounter() override { return counter; }
  void SetClock(std::int32_t t) override { counter = static_cast<std::int32_t>(CounterOfShowTime(t)); }
  std::uint8_t CurrentClockSource() override { return ClockSourceTcInt; }
  void SetCounter(std::int32_t c) override { counter = c; }
  bool ClockOn() override { return false; }
  void FlagTimecodeJump() override {}
};

TEST(CtlsimPty, AnswersTheGCommandWithAGReply) {
  CtlsimProcess sim;
  ASSERT_TRUE(
      sim.Start(CtlsimBesideThisProgram(), {"--hardware", "3", "--hw-version", "12", "--version-digits", "2"}, 10000))
      << sim.error();
  const std::string reply = AskIdentity(sim.ptyPath());
  EXPECT_EQ(reply, "G30C\r");

  // The same reply through the parser gives the hardware's identity.
  ControllerReplies replies;
  HardwareIdentity hw;
  StillClock clock;
  NoMessages messages;
  ReplyContext ctx{replies, hw, clock, messages, UiLanguage::English};
  for (char c : reply) ParseReplyByte(ctx, static_cast<std::uint8_t>(c));
  EXPECT_EQ(hw.HardwareType, 3);
  EXPECT_EQ(hw.LastHardwareText, "KV-BASE Vers:  1.2");
  EXPECT_EQ(messages.shown, 0);
  EXPECT_EQ(sim.Stop(), 0);
}

TEST(CtlsimPty, ServesAGivenDevice) {
  // The test holds the master side of a pty and plays the program.
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  CtlsimProcess sim;
  ASSERT_TRUE(sim.StartOnDevice(CtlsimBesideThisProgram(), name, {"--hardware", "7", "--hw-version", "76"}, 10000))
      << sim.error();
  EXPECT_EQ(sim.ptyPath(), name);
  SerialPort second;
  EXPECT_FALSE(second.Open(name)) << "the stand-in holds the device exclusively";
  ASSERT_EQ(write(master, "G400\r", 5), 5);
  std::string reply;
  auto until = std::chrono::steady_clock::now() + milliseconds(5000);
  while (reply.find('\r') == std::string::npos && std::chrono::steady_clock::now() < until) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[64];
    ssize_t r = read(master, buf, sizeof buf);
    if (r > 0) reply.append(buf, static_cast<std::size_t>(r));
  }
  EXPECT_EQ(reply, "G704C\r");
  EXPECT_EQ(sim.Stop(), 0);
  close(master);
  close(slave);
}

TEST(CtlsimPty, AFloodIsDroppedWithACountAndTheNextCommandIsAnswered) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  termios tio{};
  tcgetattr(slave, &tio);
  cfmakeraw(&tio);
  tcsetattr(slave, TCSANOW, &tio);
  const std::string logPath = TempPath("flood.log");
  CtlsimProcess sim;
  ASSERT_TRUE(sim.StartOnDevice(CtlsimBesideThisProgram(), name, {"--log", logPath}, 10000)) << sim.error();
  // 4 MB as fast as the pty takes them (hours at the line rate).
  const std::string flood(64 * 1024, 'x');
  std::size_t written = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (written < 4u * 1024 * 1024 && std::chrono::steady_clock::now() < until) {
    pollfd p{master, POLLOUT, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    ssize_t w = write(master, flood.data(), flood.size());
    if (w > 0) written += static_cast<std::size_t>(w);
  }
  ASSERT_EQ(written, 4u * 1024 * 1024);
  // The buffer holds seconds of line time, not hours: a command sent
  // again every half second (a full buffer drops it too) is answered.
  std::string reply;
  int sent = 0;
  until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  auto nextSend = std::chrono::steady_clock::now();
  while (reply.find("G8068\r") == std::string::npos && std::chrono::steady_clock::now() < until) {
    if (std::chrono::steady_clock::now() >= nextSend) {
      ASSERT_EQ(write(master, "\rG400\r", 6), 6);
      ++sent;
      nextSend += milliseconds(500);
    }
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[64];
    ssize_t r = read(master, buf, sizeof buf);
    if (r > 0) reply.append(buf, static_cast<std::size_t>(r));
  }
  const bool answered = reply.find("G8068\r") != std::string::npos;
  if (answered) std::printf("answered after %d sends of G400\n", sent);
  EXPECT_TRUE(answered) << "no answer to " << sent << " sends of G400: " << reply;
  EXPECT_EQ(sim.Stop(), 0);
  close(master);
  close(slave);
  std::ifstream in(logPath);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(logPath.c_str());
  // Every dropped byte is counted in the log; the kept ones went through.
  std::uint64_t dropped = 0;
  std::string line;
  std::istringstream lines(text.str());
  while (std::getline(lines, line)) {
    auto at = line.find("\"dropped\":");
    if (at != std::string::npos) dropped += std::stoull(line.substr(at + 10));
  }
  // Kept: what the buffer holds plus what the line took while the flood
  // went on (well under a buffer's worth in the seconds it takes).
  EXPECT_GE(dropped, 4u * 1024 * 1024 - 2 * ReceiveBufferBytes) << text.str().substr(0, 2000);
  EXPECT_LE(dropped, 4u * 1024 * 1024 + 6u * static_cast<unsigned>(sent));
  EXPECT_NE(text.str().find("\"cmd\":\"G400\""), std::string::npos);
}

TEST(CtlsimPty, PacedCuesArriveInOrderAtTheirTimes) {
  std::string log = TempPath("paced.log");
  CtlsimProcess sim;
  ASSERT_TRUE(sim.Start(CtlsimBesideThisProgram(), {"--log", log}, 10000)) << sim.error();
  SerialPort port;
  ASSERT_TRUE(port.Open(sim.ptyPath())) << port.ErrorText();
  SerialTransport transport(port);
  ControllerLink link;
  link.ProjectorsActive = true;
  link.Transport = &transport;

  // Twelve cues between 1 s and 5 s, some with two commands.
  const int count = 12;
  std::vector<CueRecord> show = MakePacingShow(count, 20, 80, 7, true);
  auto expected = ExpectedCommands(show, count);
  LocalPacingClock clock;
  ASSERT_TRUE(RunPacedDispatch(link, SerialPacing, show, count, clock, 10000));
  std::this_thread::sleep_for(milliseconds(100));  // the last CR reaches the log
  EXPECT_EQ(sim.Stop(), 0);

  // Every command carries the moment it was read besides its line-model
  // stamp, which is sooner only for a CR whose delivery was held up, and
  // then by no more than the line time of the bytes read with it.
  std::ifstream raw(log);
  std::string line;
  int lines = 0;
  while (std::getline(raw, line)) {
    ++lines;
    EXPECT_NE(line.find(",\"read_us\":"), std::string::npos) << line;
  }
  const std::vector<LoggedCr> logged = ReadCtlsimLog(log);
  EXPECT_EQ(logged.size(), static_cast<std::size_t>(lines));
  const std::int64_t chunk_us = static_cast<std::int64_t>(CtlsimReadChunk - 1) * 1'000'000 / 960;
  for (const LoggedCr& c : logged) EXPECT_LE(c.ReadUs - chunk_us, c.Us) << c.Command;

  Lateness late = MeasureLateness(logged, show, expected, clock);
  EXPECT_EQ(late.Mismatch, "");
  ASSERT_FALSE(late.Us.empty());
  for (std::size_t i = 0; i < late.Us.size(); ++i) {
    // Never early: no command may act before its cue (a few ms of slack
    // for the clock's own reading).
    EXPECT_GE(late.Us[i], -20000) << "command " << i;
  }
  std::remove(log.c_str());
}

// Reading like a UART, the stand-in takes a burst handed over in one write
// at the line's rate: each CR is read as many byte times after the run's
// first byte as it lies behind it, whenever the pty had it.
TEST(CtlsimPty, UartReadsTakeABurstAtTheLinesRate) {
  std::string log = TempPath("uart.log");
  CtlsimProcess sim;
  ASSERT_TRUE(sim.Start(CtlsimBesideThisProgram(), {"--uart", "--log", log}, 10000)) << sim.error();
  const int fd = ::open(sim.ptyPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  termios tio{};
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
  // The first CR is byte 6 of the run, the second byte 213.
  const std::string burst = "H00012\r" + std::string(200, '\0') + "H00013\r";
  ASSERT_EQ(::write(fd, burst.data(), burst.size()), static_cast<ssize_t>(burst.size()));
  std::vector<LoggedCr> logged;
  const auto until = std::chrono::steady_clock::now() + milliseconds(5000);
  while (logged.size() < 2 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(milliseconds(20));
    logged = ReadCtlsimLog(log);
  }
  ::close(fd);
  EXPECT_EQ(sim.Stop(), 0);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].Command, "H00012");
  EXPECT_EQ(logged[1].Command, "H00013");
  EXPECT_EQ(logged[1].ReadUs - logged[0].ReadUs, 213 * 1'000'000 / 960 - 6 * 1'000'000 / 960);
  std::remove(log.c_str());
}

TEST(CtlsimPty, DumpsTheProjectorStateOnRequest) {
  std::string state = TempPath("state.json");
  std::remove(state.c_str());
  CtlsimProcess sim;
  ASSERT_TRUE(sim.Start(CtlsimBesideThisProgram(), {"--state", state}, 10000)) << sim.error();
  SerialPort port;
  ASSERT_TRUE(port.Open(sim.ptyPath()));
  SerialTransport transport(port);
  ControllerLink link;
  link.ProjectorsActive = true;
  link.Transport = &transport;
  SendCommand(link, "H00052");
  SendCommand(link, "P212");
  ASSERT_TRUE(transport.WaitTransmitEmpty(5000));
  std::this_thread::sleep_for(milliseconds(50));
  sim.RequestState();
  std::string json;
  auto until = std::chrono::steady_clock::now() + milliseconds(5000);
  while (json.empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(milliseconds(10));
    std::ifstream in(state);
    std::getline(in, json);
  }
  EXPECT_NE(json.find("\"lamps\":\"0005\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"slides\":[0,0,18,"), std::string::npos) << json;
  EXPECT_EQ(sim.Stop(), 0);
  std::remove(state.c_str());
}

// The request is the kernel's 32-bit value, written once and held by the
// open descriptor: the kernel drops it when the descriptor closes, so a
// request that closed early would hold nothing, and one never closed
// would keep the processors awake after its holder is done.
TEST(CpuWakeLatency, WritesTheLimitOnceAndHoldsItUntilReleased) {
  const std::string path = TempPath("wake_latency");
  for (std::int32_t limit : {0, 55, 2000000000}) {
    SCOPED_TRACE(limit);
    std::remove(path.c_str());
    {
      std::ofstream(path).put('x');  // the device exists; its old content is replaced
      CpuWakeLatencyRequest request(limit, path.c_str());
      ASSERT_TRUE(request.Held());
      EXPECT_TRUE(ProcessHasOpen(getpid(), path));
      std::ifstream in(path, std::ios::binary);
      std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ASSERT_EQ(written.size(), sizeof limit);
      std::int32_t value = -1;
      std::memcpy(&value, written.data(), sizeof value);
      EXPECT_EQ(value, limit);
    }
    EXPECT_FALSE(ProcessHasOpen(getpid(), path));
  }
  std::remove(path.c_str());
}

TEST(CpuWakeLatency, AnUnavailableDeviceHoldsNothing) {
  CpuWakeLatencyRequest request(0, "/nonexistent/cpu_dma_latency");
  EXPECT_FALSE(request.Held());
}

// The stand-in keeps the processors awake only when asked, and only while
// it serves; asked or not, it answers on its line.
TEST(CtlsimPty, HoldsTheProcessorsAwakeOnlyWhenAsked) {
  {
    CpuWakeLatencyRequest probe(0);
    if (!probe.Held()) GTEST_SKIP() << "this system lets no test ask for a CPU wake latency";
  }
  struct Case {
    std::vector<std::string> Args;
    bool Held;
  };
  const Case cases[] = {
      {{}, false},
      {{"--keep-cpus-awake"}, true},
      {{"--uart", "--keep-cpus-awake"}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--hardware", "3", "--hw-version", "12", "--version-digits", "2"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    std::string shown;
    for (const std::string& a : c.Args) shown += a + " ";
    SCOPED_TRACE(shown);
    CtlsimProcess sim;
    ASSERT_TRUE(sim.Start(CtlsimBesideThisProgram(), args, 10000)) << sim.error();
    EXPECT_EQ(ProcessHasOpen(sim.pid(), CpuWakeLatencyRequest::Device), c.Held);
    EXPECT_EQ(AskIdentity(sim.ptyPath()), "G30C\r");
    EXPECT_EQ(sim.Stop(), 0);
  }
}

}  // namespace
}  // namespace lumora
