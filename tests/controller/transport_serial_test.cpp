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

#include "controller/memory_transport.h"
#include "controller/paced_send.h"
#include "controller/serial_transport.h"
#include "platform/serial_port.h"
#include "platform/serial_ports_config.h"

#include "tests/controller/cue_builder.h"
#include "tests/support/test_pty.h"

namespace lumora {
namespace {

using std::chrono::milliseconds;

using test::Pty;

TEST(SerialPort, OpensExclusively) {
  Pty pty;
  SerialPort a, b;
  ASSERT_TRUE(a.Open(pty.path)) << a.ErrorText();
  // Both ports live in one process, so a lock that only tells processes apart would let this
  // second open through.
  EXPECT_FALSE(b.Open(pty.path));
  EXPECT_EQ(b.Error(), SerialOpenError::Busy);
  a.Close();
  EXPECT_TRUE(b.Open(pty.path)) << "free again once closed: " << b.ErrorText();
}

TEST(SerialPort, MissingDeviceAndNonTerminal) {
  SerialPort p;
  EXPECT_FALSE(p.Open("/dev/lumora-no-such-port"));
  EXPECT_EQ(p.Error(), SerialOpenError::Missing);
  // /dev/null can be opened but is no terminal, so this failure comes from a later check than the
  // missing path. The same object is used again: each failed Open must replace the previous error.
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
  // Seven is odd, so the pattern runs through all 256 byte values before it repeats. A lost,
  // doubled or swapped byte breaks the comparison, and so does a line that is not raw and treats
  // control bytes such as CR or XOFF specially.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(port.Write(bytes.data(), bytes.size(), milliseconds(100)));
  // A second's worth of bytes cannot be gone after 10 ms unless the queue
  // was dumped into the kernel.
  EXPECT_FALSE(port.WaitTransmitEmpty(milliseconds(10)));
  EXPECT_GT(port.TransmitQueueCount(), 0u);
  std::string far = pty.ReadFar(bytes.size(), 5000);
  EXPECT_EQ(far, std::string(bytes.begin(), bytes.end()));
  // The far end having every byte does not mean that the last one's time on the line has passed,
  // so the queue gets a moment to report itself empty.
  EXPECT_TRUE(port.WaitTransmitEmpty(milliseconds(1000)));
  EXPECT_EQ(port.TransmitQueueCount(), 0u);
}

TEST(SerialPort, WritesBeyondTheRoomAreRefused) {
  // Bytes handed to a self-pacing device ahead of their slots still take
  // up the queue's room.
  for (SerialPacingChoice choice : {SerialPacingChoice::Program, SerialPacingChoice::Device}) {
    SCOPED_TRACE(static_cast<int>(choice));
    Pty pty;
    SerialPort port;
    port.SetPacingChoice(choice);
    ASSERT_TRUE(port.Open(pty.path));
    std::vector<std::uint8_t> big(SerialTransmitCapacity + 1);
    EXPECT_FALSE(port.Write(big.data(), big.size(), milliseconds(10))) << "larger than the queue";
    // A block of exactly the capacity must fit into the empty queue; one byte more was refused
    // above however long the caller would wait. From here on the queue is full and room appears
    // only as fast as the line sends.
    ASSERT_TRUE(port.Write(big.data(), SerialTransmitCapacity, milliseconds(10)));
    // 100 bytes of room take about 100 ms to come free: not within 10 ms.
    EXPECT_FALSE(port.Write(big.data(), 100, milliseconds(10)));
    EXPECT_TRUE(port.Write(big.data(), 10, milliseconds(2000))) << "waits for room";
    port.FlushTransmit();
    EXPECT_EQ(port.TransmitQueueCount(), 0u);
  }
}

TEST(SerialPort, FlushDropsWhatIsQueued) {
  Pty pty;
  SerialPort port;
  ASSERT_TRUE(port.Open(pty.path));
  std::vector<std::uint8_t> bytes(2000, 'x');
  ASSERT_TRUE(port.Write(bytes.data(), bytes.size(), milliseconds(100)));
  port.FlushTransmit();
  EXPECT_EQ(port.TransmitQueueCount(), 0u);
  // Fewer rather than none: some bytes may have left before the flush, and those cannot be called
  // back.
  EXPECT_LT(pty.ReadFar(bytes.size(), 300).size(), bytes.size());
}

TEST(SerialPort, ReceivesAndFlushesInput) {
  Pty pty;
  SerialPort port;
  ASSERT_TRUE(port.Open(pty.path));
  SerialTransport t(port);
  ASSERT_EQ(write(pty.master, "G8\r", 3), 3);
  auto until = std::chrono::steady_clock::now() + milliseconds(2000);
  // Bytes written to the master arrive at the slave in their own time, so the test polls with a
  // deadline instead of expecting them at once.
  while (t.ReceiveQueueCount() < 3 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(milliseconds(1));
  // Has to stop the test on failure: ReadByte gives 0 for an empty queue, and the reads below
  // would then only report follow-on errors.
  ASSERT_EQ(t.ReceiveQueueCount(), 3);
  EXPECT_EQ(t.ReadByte(), 'G');
  EXPECT_EQ(t.ReadByte(), '8');
  EXPECT_EQ(t.ReceiveQueueCount(), 1);
  // One byte, the CR, is still waiting here, so the flush has something to drop.
  t.FlushReceive();
  EXPECT_EQ(t.ReceiveQueueCount(), 0);
  EXPECT_EQ(t.ReadByte(), 0) << "nothing waiting reads as 0";
  EXPECT_FALSE(port.LineLost()) << "a line with nothing to read is no lost one";
}

TEST(SerialPort, FarEndGoneDoesNotHangTheQueue) {
  // Allocated by hand so that the far side can be destroyed while the port is still open.
  auto* pty = new Pty;
  SerialPort port;
  ASSERT_TRUE(port.Open(pty->path));
  std::string path = pty->path;
  delete pty;  // both ends of the far side closed
  std::vector<std::uint8_t> bytes(96, 'x');
  // The result is not checked because the port may already have noticed the loss and refuse the
  // bytes. Either way the wait below must end: the queue drains, or the loss empties it.
  port.Write(bytes.data(), bytes.size(), milliseconds(100));
  EXPECT_TRUE(port.WaitTransmitEmpty(milliseconds(3000)));
}

// Waits at most limit_ms for the port to find its line gone.
bool LostWithin(SerialPort& port, int limit_ms) {
  // The steady clock keeps the limit right even if the system time is changed while waiting.
  const auto until = std::chrono::steady_clock::now() + milliseconds(limit_ms);
  while (!port.LineLost() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(5));
  // Asks once more instead of returning false at the deadline, so a loss found during the last
  // sleep still counts.
  return port.LineLost();
}

// The two cases reach the loss by different ways: an idle writer has no failing write to learn
// from and must notice the hang-up itself, while a busy one has bytes queued that must be given
// up.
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
    // One byte more than is queued, so that the vector is not empty in the idle case and the
    // single-byte write at the end has a byte to point to.
    std::vector<std::uint8_t> bytes(c.queued + 1, 'x');
    if (c.queued > 0) {
      ASSERT_TRUE(port.Write(bytes.data(), c.queued, milliseconds(100)));
    }
    // Without this check, a port that reported a loss from the start would pass the rest.
    EXPECT_FALSE(port.LineLost());
    pty.CloseFar();
    EXPECT_TRUE(LostWithin(port, 2000)) << "the hang-up went unnoticed";
    // On Linux a pty slave whose master is closed fails with EIO, and the port has to pass on that
    // reason in the system's own words.
    EXPECT_EQ(port.LossText(), std::strerror(EIO));
    // Nothing waits for bytes that can no longer leave.
    EXPECT_EQ(port.TransmitQueueCount(), 0u);
    EXPECT_TRUE(port.WaitTransmitEmpty(milliseconds(0)));
    EXPECT_FALSE(port.Write(bytes.data(), 1, milliseconds(100))) << "a lost line takes no bytes";
    EXPECT_TRUE(port.IsOpen()) << "the port stays until it is closed or opened again";
  }
}

// The table fixes which evidence wins. Major numbers settle the ptys; a USB device path beats a
// reported chip, as the ACM case with type 4 shows; only then does a chip type above 0 make a
// UART. Major 4 alone decides nothing: it stands for a UART in one row and for an unknown device
// in another.
TEST(SerialWriteStrategy, FollowsWhatTheDeviceIs) {
  struct KindCase {
    const char* what;
    unsigned major;
    const char* sysfs;
    // -1 stands for a device that gave no chip type, 0 for a port whose driver reports no chip.
    int uartType;
    SerialDeviceKind kind;
  } kinds[] = {
      {"a pty slave", 136, "", -1, SerialDeviceKind::Pty},
      {"a pty slave of the last range", 143, "", -1, SerialDeviceKind::Pty},
      {"an old BSD pty", 3, "", -1, SerialDeviceKind::Pty},
      {"an FTDI adapter", 188, "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0", 0,
       SerialDeviceKind::UsbAdapter},
      {"a CDC ACM adapter that reports a chip", 166, "/sys/devices/pci0000:00/0000:00:14.0/usb3/3-1/3-1:1.0/tty/ttyACM0",
       4, SerialDeviceKind::UsbAdapter},
      {"a 16550A on the board", 4, "/sys/devices/pnp0/00:00/00:00:0/00:00:0.0/tty/ttyS0", 4, SerialDeviceKind::Uart},
      {"a port without a chip", 4, "/sys/devices/platform/serial8250/tty/ttyS3", 0, SerialDeviceKind::Unknown},
      {"a tty the serial driver does not know", 204, "/sys/devices/virtual/tty/ttyX0", -1, SerialDeviceKind::Unknown},
  };
  for (const KindCase& c : kinds) EXPECT_EQ(ClassifySerialDevice(c.major, c.sysfs, c.uartType), c.kind) << c.what;

  using K = SerialDeviceKind;
  using W = SerialWriteStrategy;
  // An explicit choice overrides the kind of device. Auto hands the pacing to the device only for
  // a real UART and falls back to slots for the others, the unknown kind included.
  struct StrategyCase {
    SerialPacingChoice choice;
    SerialDeviceKind kind;
    SerialWriteStrategy strategy;
  } strategies[] = {
      {SerialPacingChoice::Auto, K::Uart, W::Device},       {SerialPacingChoice::Auto, K::Pty, W::Slots},
      {SerialPacingChoice::Auto, K::UsbAdapter, W::Slots},  {SerialPacingChoice::Auto, K::Unknown, W::Slots},
      {SerialPacingChoice::Device, K::Pty, W::Device},      {SerialPacingChoice::Device, K::UsbAdapter, W::Device},
      {SerialPacingChoice::Program, K::Uart, W::Slots},
  };
  for (const StrategyCase& c : strategies) {
    EXPECT_EQ(ChooseWriteStrategy(c.choice, c.kind), c.strategy)
        << static_cast<int>(c.choice) << " on kind " << static_cast<int>(c.kind);
  }
}

TEST(SerialWriteStrategy, AnOpenPortKnowsItsDevice) {
  Pty pty;
  EXPECT_EQ(ProbeSerialDevice(pty.slave), SerialDeviceKind::Pty);
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(null, 0);
  EXPECT_EQ(ProbeSerialDevice(null), SerialDeviceKind::Unknown);
  ::close(null);

  SerialPort port;
  ASSERT_TRUE(port.Open(pty.path)) << port.ErrorText();
  EXPECT_EQ(port.DeviceKind(), SerialDeviceKind::Pty);
  EXPECT_EQ(port.WriteStrategy(), SerialWriteStrategy::Slots) << "a pty passes bytes at once: the program paces";
  port.SetPacingChoice(SerialPacingChoice::Device);
  // The port is still open at this point, so opening it again must not fail as busy on its own
  // exclusive hold. The new choice is checked only after this second Open.
  ASSERT_TRUE(port.Open(pty.path));
  EXPECT_EQ(port.WriteStrategy(), SerialWriteStrategy::Device);
}

// Counts the writer's writes to the device and the bytes they carried.
struct WriteCount {
  // Atomic because the port's writer works in the background and adds to these while the test goes
  // on with its own calls.
  std::atomic<int> writes{0};
  std::atomic<std::size_t> bytes{0};
  // A plain function without captures; the WriteCount comes back through the pointer that was
  // given to SetWriteObserver.
  static void Observe(void* self, std::int64_t, const std::uint8_t*, std::size_t n) {
    auto* c = static_cast<WriteCount*>(self);
    c->writes.fetch_add(1);
    c->bytes.fetch_add(n);
  }
};

// A cue paced out over the line: the same filler and command reach the far
// end whichever way the writer hands them over; only the number of writes
// differs, one a slot or a couple in all.
TEST(SerialWriteStrategy, ACuesBytesAreTheSameEitherWay) {
  auto records = std::vector<CueRecord>{test::Cue(CueType::Altn, 0x0001, 5, 0, 220), CueRecord{}};
  // Collects the bytes of the same cue without any line, as the standard that both ways of writing
  // are measured against.
  MemoryTransport reference;
  {
    ControllerLink link;
    link.ProjectorsActive = true;
    link.Transport = &reference;
    ASSERT_EQ(SendPacedCue(link, SerialPacing, records, 1, 0, 1000), PacedSend::Sent);
  }
  struct Case {
    SerialPacingChoice choice;
    int atLeastWrites, atMostWrites;
  } cases[] = {
      {SerialPacingChoice::Program, 100, 1 << 20},
      {SerialPacingChoice::Device, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.choice));
    Pty pty;
    SerialPort port;
    WriteCount count;
    port.SetWriteObserver(&WriteCount::Observe, &count);
    port.SetPacingChoice(c.choice);
    ASSERT_TRUE(port.Open(pty.path));
    SerialTransport transport(port);
    ControllerLink link;
    link.ProjectorsActive = true;
    link.Transport = &transport;
    ASSERT_EQ(SendPacedCue(link, SerialPacing, records, 1, 0, 1000), PacedSend::Sent);
    // Handed over ahead of their slots, the bytes still count as queued
    // until the line could have carried them (about a second here).
    if (port.WriteStrategy() == SerialWriteStrategy::Device) {
      EXPECT_GT(port.TransmitQueueCount(), 0u);
      EXPECT_FALSE(port.WaitTransmitEmpty(milliseconds(0)));
    }
    EXPECT_EQ(pty.ReadFar(reference.bytes.size(), 5000), reference.bytes);
    EXPECT_TRUE(port.WaitTransmitEmpty(milliseconds(5000)));
    EXPECT_EQ(port.TransmitQueueCount(), 0u);
    // The port is closed before the totals are read. It also has to let go of the observer in
    // time: count is declared after port and is therefore destroyed first.
    port.Close();
    // ReadFar was asked for just this many bytes, so bytes written beyond them would only show up
    // here.
    EXPECT_EQ(count.bytes.load(), reference.bytes.size());
    EXPECT_GE(count.writes.load(), c.atLeastWrites);
    EXPECT_LE(count.writes.load(), c.atMostWrites);
  }
}

// An open line with nothing to send costs nothing: its writer sleeps until
// bytes come or the device hangs up, and still finds the hang-up at once.
TEST(SerialPortLoss, AnIdleLineSleepsAndStillNoticesTheFarEndGoing) {
  Pty pty;
  SerialPort port;
  ASSERT_TRUE(port.Open(pty.path));
  const std::uint8_t byte = 'x';
  // Sends one byte first, so that the test looks at a writer that has gone back to sleep after
  // work and not only at one that never had any.
  ASSERT_TRUE(port.Write(&byte, 1, milliseconds(100)));
  ASSERT_EQ(pty.ReadFar(1, 2000), "x");
  ASSERT_TRUE(port.WaitTransmitEmpty(milliseconds(2000)));
  // Lets the writer settle after the last byte before its wakeups are counted; the one extra
  // wakeup allowed below covers a late one.
  std::this_thread::sleep_for(milliseconds(50));
  const std::uint64_t asleep = port.WriterWakeups();
  // Long enough for several rounds of any polling of the device.
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_LE(port.WriterWakeups(), asleep + 1) << "the idle writer kept waking";
  pty.CloseFar();
  auto until = std::chrono::steady_clock::now() + milliseconds(3000);
  while (!port.LineLost() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(5));
  EXPECT_TRUE(port.LineLost());
}

// A port keeps its default unless [Ports] itself gives it a value: the same key in another
// section, a line commented out with a semicolon and an empty value all leave it alone. Blanks
// around the equals sign, CRLF line ends and quotes around the path are not part of the value.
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

// The whole value must be "none" in any case of letters. "nonexistent" begins with the same four
// letters and would pass a mere prefix comparison.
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

// A value that is not recognised, such as "uart", falls back to Auto instead of failing.
TEST(SerialPortsConfig, PacingFromTheIni) {
  const struct {
    const char* ini;
    SerialPacingChoice pacing;
  } cases[] = {
      {"", SerialPacingChoice::Auto},
      {"[Ports]\nPacing=device\n", SerialPacingChoice::Device},
      {"[Ports]\nPacing = Program\n", SerialPacingChoice::Program},
      {"[Ports]\nPacing=uart\n", SerialPacingChoice::Auto},
      {"[VEXIO]\nPacing=device\n", SerialPacingChoice::Auto},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSerialPortPaths(c.ini).Pacing, c.pacing) << c.ini;
}

TEST(SerialPortsConfig, ReadFromLumoraHome) {
  // The process id keeps test runs that share the temporary directory from writing each other's
  // file.
  std::string home = ::testing::TempDir() + "/ports_home_" + std::to_string(getpid());
  ASSERT_EQ(system(("mkdir -p '" + home + "'").c_str()), 0);
  {
    // The inner block closes the stream, so the text is in the file before ReadSerialPortPaths
    // opens it.
    std::ofstream ini(home + "/lumora.ini");
    ini << "[Ports]\nCOM2=/dev/ttyUSB3\n";
  }
  setenv("LUMORA_HOME", home.c_str(), 1);
  SerialPortPaths p = ReadSerialPortPaths();
  EXPECT_EQ(p.Com1, "/dev/ttyS0");
  EXPECT_EQ(p.Com2, "/dev/ttyUSB3");
  setenv("LUMORA_HOME", (home + "/none").c_str(), 1);
  EXPECT_EQ(ReadSerialPortPaths().Com2, "/dev/ttyS1") << "no file: the defaults";
  // The environment belongs to the whole process; left set, it would point later tests in this
  // program at a directory that does not exist.
  unsetenv("LUMORA_HOME");
}

}  // namespace
}  // namespace lumora
