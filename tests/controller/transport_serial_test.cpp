// The serial layer on real ptys: exclusive opening, the transmit queue
// that drains at the line's rate, and the receive side.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "controller/serial_transport.h"
#include "platform/serial_port.h"
#include "platform/serial_ports_config.h"

#include "tests/support/test_pty.h"

namespace lumora {
namespace {

using std::chrono::milliseconds;

using test::Pty;

TEST(SerialPort, OpensExclusively) {
  Pty pty;
  SerialPort a, b;
  ASSERT_TRUE(a.Open(pty.path)) << a.ErrorText();
  EXPECT_FALSE(b.Open(pty.path));
  EXPECT_EQ(b.Error(), SerialOpenError::Busy);
  a.Close();
  EXPECT_TRUE(b.Open(pty.path)) << "free again once closed: " << b.ErrorText();
}

TEST(SerialPort, MissingDeviceAndNonTerminal) {
  SerialPort p;
  EXPECT_FALSE(p.Open("/dev/lumora-no-such-port"));
  EXPECT_EQ(p.Error(), SerialOpenError::Missing);
  EXPECT_FALSE(p.Open("/dev/null"));
  EXPECT_EQ(p.Error(), SerialOpenError::NotATerminal);
  EXPECT_FALSE(p.IsOpen());
}

TEST(SerialPort, ClosedPortDoesNothing) {
  SerialPort p;
  SerialTransport t(p);
  std::uint8_t b = 'A';
  EXPECT_FALSE(t.WriteBytes(&b, 1));
  EXPECT_EQ(t.TransmitQueueCount(), 0);
  EXPECT_EQ(t.ReceiveQueueCount(), 0);
  EXPECT_TRUE(t.WaitTransmitEmpty(0)) << "a closed line counts as drained";
}

TEST(SerialPort, QueueDrainsAtTheLineRateInOrder) {
  Pty pty;
  SerialPort port;
  ASSERT_TRUE(port.Open(pty.path));
  std::vector<std::uint8_t> bytes(960);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(port.Write(bytes.data(), bytes.size(), milliseconds(100)));
  // A second's worth of bytes cannot be gone after 10 ms unless the queue
  // was dumped into the kernel.
  EXPECT_FALSE(port.WaitTransmitEmpty(milliseconds(10)));
  EXPECT_GT(port.TransmitQueueCount(), 0u);
  std::string far = pty.ReadFar(bytes.size(), 5000);
  EXPECT_EQ(far, std::string(bytes.begin(), bytes.end()));
  EXPECT_TRUE(port.WaitTransmitEmpty(milliseconds(1000)));
  EXPECT_EQ(port.TransmitQueueCount(), 0u);
}

TEST(SerialPort, WritesBeyondTheRoomAreRefused) {
  Pty pty;
  SerialPort port;
  ASSERT_TRUE(port.Open(pty.path));
  std::vector<std::uint8_t> big(SerialTransmitCapacity + 1);
  EXPECT_FALSE(port.Write(big.data(), big.size(), milliseconds(10))) << "larger than the queue";
  ASSERT_TRUE(port.Write(big.data(), SerialTransmitCapacity, milliseconds(10)));
  // 100 bytes of room take about 100 ms to come free: not within 10 ms.
  EXPECT_FALSE(port.Write(big.data(), 100, milliseconds(10)));
  EXPECT_TRUE(port.Write(big.data(), 10, milliseconds(2000))) << "waits for room";
  port.FlushTransmit();
  EXPECT_EQ(port.TransmitQueueCount(), 0u);
}

TEST(SerialPort, FlushDropsWhatIsQueued) {
  Pty pty;
  SerialPort port;
  ASSERT_TRUE(port.Open(pty.path));
  std::vector<std::uint8_t> bytes(2000, 'x');
  ASSERT_TRUE(port.Write(bytes.data(), bytes.size(), milliseconds(100)));
  port.FlushTransmit();
  EXPECT_EQ(port.TransmitQueueCount(), 0u);
  EXPECT_LT(pty.ReadFar(bytes.size(), 300).size(), bytes.size());
}

TEST(SerialPort, ReceivesAndFlushesInput) {
  Pty pty;
  SerialPort port;
  ASSERT_TRUE(port.Open(pty.path));
  SerialTransport t(port);
  ASSERT_EQ(write(pty.master, "G8\r", 3), 3);
  auto until = std::chrono::steady_clock::now() + milliseconds(2000);
  while (t.ReceiveQueueCount() < 3 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(milliseconds(1));
  ASSERT_EQ(t.ReceiveQueueCount(), 3);
  EXPECT_EQ(t.ReadByte(), 'G');
  EXPECT_EQ(t.ReadByte(), '8');
  EXPECT_EQ(t.ReceiveQueueCount(), 1);
  t.FlushReceive();
  EXPECT_EQ(t.ReceiveQueueCount(), 0);
  EXPECT_EQ(t.ReadByte(), 0) << "nothing waiting reads as 0";
  EXPECT_FALSE(port.LineLost()) << "a line with nothing to read is no lost one";
}

TEST(SerialPort, FarEndGoneDoesNotHangTheQueue) {
  auto* pty = new Pty;
  SerialPort port;
  ASSERT_TRUE(port.Open(pty->path));
  std::string path = pty->path;
  delete pty;  // both ends of the far side closed
  std::vector<std::uint8_t> bytes(96, 'x');
  port.Write(bytes.data(), bytes.size(), milliseconds(100));
  EXPECT_TRUE(port.WaitTransmitEmpty(milliseconds(3000)));
}

// Waits at most limit_ms for the port to find its line gone.
bool LostWithin(SerialPort& port, int limit_ms) {
  const auto until = std::chrono::steady_clock::now() + milliseconds(limit_ms);
  while (!port.LineLost() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(5));
  return port.LineLost();
}

TEST(SerialPortLoss, AFarEndThatGoesAwayIsFoundWithTheSystemsReasonAndEndsTheQueue) {
  struct Case {
    const char* what;
    std::size_t queued;
  } cases[] = {
      {"while the line is idle", 0},
      {"while a second's worth of bytes is going out", 960},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.path)) << port.ErrorText();
    std::vector<std::uint8_t> bytes(c.queued + 1, 'x');
    if (c.queued > 0) {
      ASSERT_TRUE(port.Write(bytes.data(), c.queued, milliseconds(100)));
    }
    EXPECT_FALSE(port.LineLost());
    pty.CloseFar();
    EXPECT_TRUE(LostWithin(port, 2000)) << "the hang-up went unnoticed";
    EXPECT_EQ(port.LossText(), std::strerror(EIO));
    // Nothing waits for bytes that can no longer leave.
    EXPECT_EQ(port.TransmitQueueCount(), 0u);
    EXPECT_TRUE(port.WaitTransmitEmpty(milliseconds(0)));
    EXPECT_FALSE(port.Write(bytes.data(), 1, milliseconds(100))) << "a lost line takes no bytes";
    EXPECT_TRUE(port.IsOpen()) << "the port stays until it is closed or opened again";
  }
}

TEST(SerialPortsConfig, ComPortsFromTheIni) {
  struct Case {
    const char* ini;
    const char* com1;
    const char* com2;
  } cases[] = {
      {"", "/dev/ttyS0", "/dev/ttyS1"},
      {"[Ports]\nCOM1=/dev/pts/7\nCOM2=/dev/ttyUSB0\n", "/dev/pts/7", "/dev/ttyUSB0"},
      {"[Ports]\r\nCOM2 = /dev/ttyACM1\r\n", "/dev/ttyS0", "/dev/ttyACM1"},
      {"[VEXIO]\nCOM1=/dev/x\n[Ports]\n; COM1=/dev/y\nCOM1=\n", "/dev/ttyS0", "/dev/ttyS1"},
      {"[Ports]\nCOM1=\"/dev/with space\"\n", "/dev/with space", "/dev/ttyS1"},
  };
  for (const Case& c : cases) {
    SerialPortPaths p = ParseSerialPortPaths(c.ini);
    EXPECT_EQ(p.Com1, c.com1) << c.ini;
    EXPECT_EQ(p.Com2, c.com2) << c.ini;
    EXPECT_EQ(p.ForPort(2), c.com2);
  }
}

TEST(SerialPortsConfig, ControllerNoneIsARehearsal) {
  const struct {
    const char* ini;
    bool none;
  } cases[] = {
      {"", false},
      {"[Ports]\nController=none\n", true},
      {"[Ports]\nController = NONE\r\n", true},
      {"[Ports]\nController=\n", false},
      {"[Ports]\nController=nonexistent\n", false},
      {"[Ports]\nController=serial\n", false},
      {"[VEXIO]\nController=none\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSerialPortPaths(c.ini).NoController, c.none) << c.ini;
}

TEST(SerialPortsConfig, ReadFromLumoraHome) {
  std::string home = ::testing::TempDir() + "/ports_home_" + std::to_string(getpid());
  ASSERT_EQ(system(("mkdir -p '" + home + "'").c_str()), 0);
  {
    std::ofstream ini(home + "/lumora.ini");
    ini << "[Ports]\nCOM2=/dev/ttyUSB3\n";
  }
  setenv("LUMORA_HOME", home.c_str(), 1);
  SerialPortPaths p = ReadSerialPortPaths();
  EXPECT_EQ(p.Com1, "/dev/ttyS0");
  EXPECT_EQ(p.Com2, "/dev/ttyUSB3");
  setenv("LUMORA_HOME", (home + "/none").c_str(), 1);
  EXPECT_EQ(ReadSerialPortPaths().Com2, "/dev/ttyS1") << "no file: the defaults";
  unsetenv("LUMORA_HOME");
}

}  // namespace
}  // namespace lumora
