// The simulated VEXIO card: identification, driver download, status bits,
// and the bytes it passes between the program and a controller.
#include "devices/simulated_vexio_card.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>

#include "devices/vexio_driver_format.h"
#include "tests/platform/card_client.h"

namespace lumora {
namespace {

using std::chrono::milliseconds;
using test::ReadCardNumber;
using test::ReadReply;
using test::SendBytes;

// The data port. The status port is the next address, Base + 1, where a set bit 0x20 means nothing
// to read, 0x40 no room for a byte and 0x80 ready.
constexpr std::uint16_t Base = 0x340;

// Reads the driver file named by the environment variable. If the variable is unset the stream
// does not open and the result is empty, so tests that need the driver fail at their first
// assertion on it.
std::vector<std::uint8_t> BuildDriver() {
  const char* path = std::getenv("LUMORA_VEXIO_DRV");
  std::ifstream in(path != nullptr ? path : "", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits a driver file into its blocks (the end block not included).
std::vector<std::vector<std::uint8_t>> Blocks(const std::vector<std::uint8_t>& file) {
  std::vector<std::vector<std::uint8_t>> blocks;
  std::size_t at = 0;
  // A block is a two-byte length, low byte first, then that many bytes and four more. A length of
  // 40 therefore makes a block of 46 bytes, and the next one starts right behind it. A length of 0
  // is the end block.
  while (at + 2 <= file.size()) {
    const std::size_t length = file[at] | file[at + 1] << 8;
    if (length == 0) break;
    blocks.emplace_back(file.begin() + at, file.begin() + at + 2 + length + 4);
    at += 2 + length + 4;
  }
  return blocks;
}

// What the program does at start: identify, then download block by block
// until a block is refused. Returns the replies, one character a block.
std::string StartCard(PortBus& card, const std::vector<std::vector<std::uint8_t>>& blocks) {
  // The client reports 1 when nothing answers, so a card numbered 1 could not be told from an
  // empty address.
  if (ReadCardNumber(card, Base) == 1) return "no card";
  std::string replies;
  for (const auto& block : blocks) {
    if (!SendBytes(card, Base, block)) return replies + "(stuck)";
    const int r = ReadReply(card, Base);
    // A negative result means that no reply came and is noted as '?', which keeps the string at
    // one character for each block sent.
    replies += r < 0 ? '?' : static_cast<char>(r);
    if (r != 'Y') return replies;
  }
  // A length of zero is the end block. It is sent only after every block was answered with 'Y',
  // and it lets the driver start.
  SendBytes(card, Base, {0, 0});
  return replies;
}

// The card changes mode in its own time, so this polls up to 500 times at 2 ms, about a second.
// The final comparison decides, which also covers a change during the last sleep.
bool WaitForMode(const SimulatedVexioCard& card, SimulatedVexioCard::Mode mode) {
  for (int i = 0; i < 500 && card.mode() != mode; ++i) std::this_thread::sleep_for(milliseconds(2));
  return card.mode() == mode;
}

// The controller string selects the other side: "internal" is the link registered in this process,
// and another non-empty text is the path of a terminal.
SimulatedCardSettings Settings(std::uint16_t number = 1000, std::string controller = "") {
  SimulatedCardSettings s;
  s.address = Base;
  s.cardNumber = number;
  s.controller = std::move(controller);
  return s;
}

TEST(SimulatedCard, TellsItsNumberWhenIdentified) {
  // Besides two ordinary numbers these are the ends of the 16-bit range. A new card is built for
  // each, as the number is part of its settings.
  for (std::uint16_t number : {std::uint16_t{1000}, std::uint16_t{0x1234}, std::uint16_t{65535}, std::uint16_t{0}}) {
    SimulatedVexioCard card(Settings(number));
    ASSERT_TRUE(card.Start().ok());
    EXPECT_EQ(ReadCardNumber(card, Base), number);
  }
}

TEST(SimulatedCard, AnswersOnlyAtItsOwnAddress) {
  SimulatedVexioCard card(Settings());
  card.Start();
  // An address where no card sits reads as 0xFF on both ports, which also has the "nothing to
  // read" bit set.
  EXPECT_EQ(card.In(0x370), 0xFF);
  EXPECT_EQ(card.In(0x371), 0xFF);
  EXPECT_EQ(ReadCardNumber(card, 0x370, 5), 1);
  EXPECT_EQ(ReadCardNumber(card, Base), 1000);
}

TEST(SimulatedCard, StatusBits) {
  SimulatedVexioCard card(Settings());
  // Before its processor runs the card takes bytes until its buffer is
  // full; then bit 6 says it cannot take one yet.
  EXPECT_EQ(card.In(Base + 1) & 0xE0, 0x20);  // not ready, room, nothing to read
  int taken = 0;
  // The bound of 10000 ends the loop if the card never reports a full buffer.
  while ((card.In(Base + 1) & 0x40) == 0 && taken < 10000) {
    card.Out(Base, 0);
    ++taken;
  }
  EXPECT_EQ(taken, 512);
  // Once the processor runs it empties the buffer, so the "no room" bit must clear again.
  card.Start();
  EXPECT_TRUE(test::WaitForStatus(card, Base, 0x40, false));
  EXPECT_TRUE(test::WaitForStatus(card, Base, 0x80, true));  // the zeros called it to attention
  card.Out(Base, 'Z');
  ASSERT_TRUE(test::WaitForStatus(card, Base, 0x20, false));  // the reply waits
  // With 'Z' accepted the card has left attention, so the ready bit is down although a reply is
  // waiting.
  EXPECT_EQ(card.In(Base + 1) & 0x80, 0);
  std::string reply;
  while ((card.In(Base + 1) & 0x20) == 0) reply += static_cast<char>(card.In(Base));
  // The explicit length of 8 keeps the zero byte inside the string. The last two bytes are the
  // card number, low byte first: 0x03E8 is 1000.
  EXPECT_EQ(reply, std::string("VEXIO\0\xE8\x03", 8));
}

TEST(SimulatedCard, TakesTheBuildsDriverBlockByBlock) {
  const auto file = BuildDriver();
  ASSERT_FALSE(file.empty()) << "VEXIO.DRV of the build not found";
  const auto blocks = Blocks(file);
  // At least two blocks are needed to see that the card goes on to another block after its first
  // answer.
  ASSERT_GE(blocks.size(), 2u);
  SimulatedVexioCard card(Settings());
  card.Start();
  EXPECT_EQ(StartCard(card, blocks), std::string(blocks.size(), 'Y'));
  EXPECT_TRUE(WaitForMode(card, SimulatedVexioCard::Mode::Running));
  // The end block is not counted, just as Blocks leaves it out.
  EXPECT_EQ(card.blocksTaken(), blocks.size());
}

TEST(SimulatedCard, RefusesMalformedBlocks) {
  std::vector<std::uint8_t> code(40, 0x11);
  const auto good = EncodeVexioDriverBlock(0x1000, code);
  auto badSum = good;
  // Byte 10 lies behind the two length bytes, so the card still reads a block of the right size
  // and can only object to its sum.
  badSum[10] ^= 0x01;
  const auto pastMemory = EncodeVexioDriverBlock(0xFFF0, code);  // 0xFFF0 + 40 > 64 KiB
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint8_t>> blocks;
    const char* replies;
  } cases[] = {
      {"wrong checksum", {good, badSum, good}, "YN"},
      {"code beyond the card's memory", {pastMemory}, "N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedVexioCard card(Settings());
    card.Start();
    EXPECT_EQ(StartCard(card, c.blocks), c.replies);
    // The end block after a refusal does not start the driver.
    SendBytes(card, Base, {0, 0});
    EXPECT_TRUE(WaitForMode(card, SimulatedVexioCard::Mode::Idle));
  }
}

// An in-process controller that records what reaches it and answers with
// whatever the test puts into `replies`.
class RecordingController : public CardControllerLink {
 public:
  // The card calls in here while the test polls, so the lock covers both containers. Bytes are
  // joined into one string, but there is one time per call, which lets a test count batches.
  void FromCard(const std::uint8_t* bytes, std::size_t count, std::int64_t written_us) override {
    std::lock_guard lock(mutex);
    received.append(reinterpret_cast<const char*>(bytes), count);
    writtenUs.push_back(written_us);
  }
  std::vector<std::int64_t> WrittenUs() {
    std::lock_guard lock(mutex);
    return writtenUs;
  }
  // Hands over at most `capacity` bytes and removes them, so nothing is delivered twice and a
  // remainder waits for the next call. Returns 0 when there is nothing to send.
  std::size_t ToCard(std::uint8_t* buffer, std::size_t capacity) override {
    std::lock_guard lock(mutex);
    const std::size_t n = std::min(capacity, replies.size());
    std::copy_n(replies.begin(), n, buffer);
    replies.erase(0, n);
    return n;
  }
  // Returns a copy made under the lock, which the caller can compare while the card goes on
  // appending.
  std::string Received() {
    std::lock_guard lock(mutex);
    return received;
  }
  void Reply(const std::string& s) {
    std::lock_guard lock(mutex);
    replies += s;
  }
  std::mutex mutex;
  std::string received;
  std::string replies;
  std::vector<std::int64_t> writtenUs;
};

// Must read the same clock as the card's write times, or the two could not be compared.
// Nanoseconds are cut off: 3 s and 5,000,999 ns give 3,005,000.
std::int64_t MonotonicUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1'000'000 + ts.tv_nsec / 1000;
}

// Collects bytes until `want` have come or about a second of waiting is over, and returns what it
// has. It empties the card each round, so the result can be longer than `want`, which exposes
// surplus bytes.
std::string ReadAvailable(PortBus& card, std::size_t want) {
  std::string got;
  for (int i = 0; i < 500 && got.size() < want; ++i) {
    while ((card.In(Base + 1) & 0x20) == 0) got += static_cast<char>(card.In(Base));
    if (got.size() < want) std::this_thread::sleep_for(milliseconds(2));
  }
  return got;
}

TEST(SimulatedCard, PassesBytesBothWaysToAnInternalController) {
  auto controller = std::make_shared<RecordingController>();
  // The link is registered before the card is started with "internal", so it is there whenever the
  // card looks for it.
  SetInternalCardController(controller);
  SimulatedVexioCard card(Settings(1000, "internal"));
  card.Start();
  controller->Reply("early");  // before the driver runs nothing is passed
  ASSERT_EQ(StartCard(card, Blocks(BuildDriver())), "YYY");
  ASSERT_TRUE(WaitForMode(card, SimulatedVexioCard::Mode::Running));
  std::this_thread::sleep_for(milliseconds(10));
  EXPECT_EQ(controller->Received(), "");
  // Waits out the full second to show that nothing arrives. The early bytes are dropped, not just
  // delayed, since the next read returns "G4 12\r" alone.
  EXPECT_EQ(ReadAvailable(card, 5), "");

  for (char c : std::string("A1\r")) card.Out(Base, static_cast<std::uint8_t>(c));
  controller->Reply("G4 12\r");
  EXPECT_EQ(ReadAvailable(card, 6), "G4 12\r");
  for (int i = 0; i < 500 && controller->Received().size() < 3; ++i) std::this_thread::sleep_for(milliseconds(2));
  EXPECT_EQ(controller->Received(), "A1\r");

  // The identification at shutdown calls the card back to attention: the
  // zeros do not reach the controller and the card answers again.
  EXPECT_EQ(ReadCardNumber(card, Base), 1000);
  EXPECT_EQ(controller->Received(), "A1\r");
  // The registration is global to the process and would otherwise reach into later tests.
  SetInternalCardController(nullptr);
}

TEST(SimulatedCard, TellsTheControllerWhenTheProgramWroteTheBytes) {
  // The card's line starts a byte when it is written, however long the
  // card's processor takes to pass it on: each batch comes with the moment
  // of the write, not of the passing on.
  auto controller = std::make_shared<RecordingController>();
  SetInternalCardController(controller);
  SimulatedVexioCard card(Settings(1000, "internal"));
  card.Start();
  ASSERT_EQ(StartCard(card, Blocks(BuildDriver())), "YYY");
  ASSERT_TRUE(WaitForMode(card, SimulatedVexioCard::Mode::Running));
  std::string sent;
  for (const std::string text : {"A1\r", "B2\r", "C3\r"}) {
    // Remembering the count limits the checks below to batches that belong to this text.
    const std::size_t batches = controller->WrittenUs().size();
    const std::int64_t before = MonotonicUs();
    for (char c : text) card.Out(Base, static_cast<std::uint8_t>(c));
    const std::int64_t after = MonotonicUs();
    sent += text;
    // Compares with everything sent so far, because the recorder is not cleared between the texts.
    for (int i = 0; i < 500 && controller->Received() != sent; ++i) std::this_thread::sleep_for(milliseconds(2));
    const auto written = controller->WrittenUs();
    ASSERT_GT(written.size(), batches) << text;
    // The card may pass one text on in several pieces, and the time of each must lie between the
    // first and the last write.
    for (std::size_t b = batches; b < written.size(); ++b) {
      EXPECT_GE(written[b], before) << text;
      EXPECT_LE(written[b], after) << text;
    }
  }
  EXPECT_EQ(controller->Received(), "A1\rB2\rC3\r");
  SetInternalCardController(nullptr);
}

TEST(SimulatedCard, PassesBytesBothWaysThroughAPty) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  // The card opens the slave end by its name, and the test plays the controller on the master end.
  SimulatedVexioCard card(Settings(1000, name));
  ASSERT_TRUE(card.Start().ok());
  ASSERT_EQ(StartCard(card, Blocks(BuildDriver())), "YYY");
  ASSERT_TRUE(WaitForMode(card, SimulatedVexioCard::Mode::Running));

  for (char c : std::string("B2\r")) card.Out(Base, static_cast<std::uint8_t>(c));
  // Without this a read with no data would block and the loop could not run out.
  fcntl(master, F_SETFL, O_NONBLOCK);
  std::string atController;
  for (int i = 0; i < 500 && atController.size() < 3; ++i) {
    char buf[64];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0)
      atController.append(buf, static_cast<std::size_t>(n));
    else
      std::this_thread::sleep_for(milliseconds(2));
  }
  EXPECT_EQ(atController, "B2\r");
  ASSERT_EQ(write(master, "Z0012\r", 6), 6);
  // A terminal by default turns a carriage return on input into a newline. That "\r" arrives
  // unchanged shows that this translation is off.
  EXPECT_EQ(ReadAvailable(card, 6), "Z0012\r");
  // The card lets go of the terminal before the test closes both ends.
  card.Stop();
  close(slave);
  close(master);
}

TEST(SimulatedCard, WorksWithoutTheControllerItCannotOpen) {
  SimulatedVexioCard card(Settings(1000, "/nonexistent/pty"));
  const PortIoStatus status = card.Start();
  // The failure is reported, yet the card runs on and answers its identification.
  EXPECT_EQ(status.error, PortIoError::ControllerUnavailable);
  EXPECT_NE(status.detail.find("/nonexistent/pty"), std::string::npos);
  EXPECT_EQ(ReadCardNumber(card, Base), 1000);
}

TEST(SimulatedCard, TakesOnlyATerminalForItsController) {
  // The process id keeps test runs at the same time from sharing the file.
  const std::string path = ::testing::TempDir() + "card-controller-" + std::to_string(getpid());
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the card sees the path.
  std::ofstream(path) << "keep";
  {
    // The inner scope destroys the card before the file is read back, so a late write would show
    // as well.
    SimulatedVexioCard card(Settings(1000, path));
    EXPECT_EQ(card.Start().error, PortIoError::ControllerUnavailable);
    ASSERT_EQ(StartCard(card, Blocks(BuildDriver())), "YYY");
    for (char c : std::string("A1\r")) card.Out(Base, static_cast<std::uint8_t>(c));
    std::this_thread::sleep_for(milliseconds(600));  // past the card's retry
  }
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "keep");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace lumora
