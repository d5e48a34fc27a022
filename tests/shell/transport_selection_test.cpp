// Choosing the transport at start-up: the VEXIO card (simulated), the
// configured COM port, the other one, or edit-only; and closing it.
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "devices/simulated_vexio_card.h"
#include "devices/vexio_driver_format.h"
#include "lmrtime/lmrtime.h"
#include "shell/transport_selection.h"

#include "tests/support/test_pty.h"

namespace lumora {
namespace {

using test::Pty;

// Keeps the texts in the order they were told and answers Ok. Kind and buttons are checked in
// here, so a question, or a box of another kind, fails whichever test caused it, even one that
// looks only at the text.
class RecordingMessages final : public MessageBoxService {
 public:
  std::vector<std::string> shown;
  MsgAnswer ShowMessage(MsgKind kind, MsgButtons buttons, const std::string& text) override {
    EXPECT_EQ(kind, MsgKind::Error);
    EXPECT_EQ(buttons, MsgButtons::Ok);
    shown.push_back(text);
    return MsgAnswer::Ok;
  }
};

// A bus with nothing on it: every read gives 0xFF.
class EmptyBus final : public PortBus {
 public:
  std::uint8_t In(std::uint16_t) override { return 0xFF; }
  void Out(std::uint16_t, std::uint8_t) override {}
};

// The process id keeps test programs that run side by side apart; within one process the name
// alone tells files apart, so using a name twice overwrites the first file.
std::string TempFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::string path = ::testing::TempDir() + "/sel_" + std::to_string(getpid()) + "_" + name;
  // The stream is a temporary and is destroyed at the end of this statement, which flushes and
  // closes the file before the caller gets the path.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

struct Fixture {
  Pty com1, com2;
  RecordingMessages messages;
  EmptyBus empty;
  HardwareIdentity hw;
  ControllerConnection connection;
  TransportSettings settings;

  // The order of the two paths gives the ports their numbers: ComPort 0 is com1 and ComPort 1 is
  // com2, while the messages count from 1. The environment refers to the fixture's messages and to
  // the given bus and does not own them, so what a call did can be read from them afterwards.
  TransportEnvironment Env(PortBus& bus, std::string driver = DefaultVexioDriverPath()) {
    TransportEnvironment env{messages, UiLanguage::English, bus, {com1.path, com2.path}, driver};
    return env;
  }
};

TEST(TransportSelection, ConfiguredPortFree) {
  Fixture f;
  f.settings.ComPort = 1;
  auto env = f.Env(f.empty);
  ASSERT_TRUE(SelectPort(f.settings, f.hw, env, f.connection));
  EXPECT_TRUE(f.messages.shown.empty());
  EXPECT_EQ(f.settings.ComPort, 1);
  EXPECT_EQ(f.connection.Comm.Path(), f.com2.path);
  EXPECT_EQ(f.connection.Transport, f.connection.Serial.get());
  CloseTransport(f.settings, env, f.connection);
  // The connection object still lives here, so only CloseTransport can have given the port back.
  // Opening the path a second time proves it, because a port that is held refuses a second Open,
  // which the busy tests rely on.
  SerialPort again;
  EXPECT_TRUE(again.Open(f.com2.path)) << "closed at shutdown";
}

TEST(TransportSelection, ConfiguredPortBusyTheOtherIsUsed) {
  Fixture f;
  SerialPort holder;  // another program holds COM2
  ASSERT_TRUE(holder.Open(f.com2.path));
  f.settings.ComPort = 1;
  auto env = f.Env(f.empty);
  ASSERT_TRUE(SelectPort(f.settings, f.hw, env, f.connection));
  EXPECT_EQ(f.settings.ComPort, 0) << "a later save stores COM1";
  EXPECT_EQ(f.connection.Comm.Path(), f.com1.path);
  ASSERT_EQ(f.messages.shown.size(), 1u);
  EXPECT_EQ(f.messages.shown[0],
            "Port COM2 not available.\rNow, Port COM1 is in use.\rPlease Correct Option-Settings.");
}

TEST(TransportSelection, BothPortsBusyIsEditOnly) {
  Fixture f;
  SerialPort h1, h2;
  ASSERT_TRUE(h1.Open(f.com1.path));
  ASSERT_TRUE(h2.Open(f.com2.path));
  auto env = f.Env(f.empty);
  EXPECT_FALSE(SelectPort(f.settings, f.hw, env, f.connection));
  EXPECT_EQ(f.connection.Transport, nullptr);
  ASSERT_EQ(f.messages.shown.size(), 1u);
  EXPECT_EQ(f.messages.shown[0], EditOnlyMessage(UiLanguage::English));
  CloseTransport(f.settings, env, f.connection);  // nothing open: nothing happens
}

// The first number is the busy port, the second the one used instead, both counted from 1. The
// carriage return parts the lines, and the texts are compared to the letter, with the double space
// in the Dutch one.
TEST(TransportSelection, MessagesInEveryLanguage) {
  EXPECT_EQ(PortBusyMessage(UiLanguage::German, 2, 1),
            "Schnittstelle COM2 ist belegt.\rEs wird jetzt COM1 verwendet.\rBitte Einstellungen korrigieren.");
  EXPECT_EQ(PortBusyMessage(UiLanguage::Dutch, 1, 2),
            "COM1 poort is niet vrij.\rCOM2  wordt gebruikt.\rPas de instellingen aan.");
  EXPECT_EQ(EditOnlyMessage(UiLanguage::German),
            "Keine freie Schnittstelle COM1 oder COM2 !\rEs ist nur Edit-Mode möglich");
  EXPECT_EQ(EditOnlyMessage(UiLanguage::Dutch),
            "COM1 en COM2 zijn beide reeds bezet !\rAlleen Edit-mode is nu mogelijk");
  EXPECT_EQ(VexioAbsentMessage(UiLanguage::German), "VEXIO meldet sich nicht !");
  EXPECT_EQ(VexioAbsentMessage(UiLanguage::Dutch), "VEXIO meldt zich niet !");
}

TEST(TransportSelection, MissingCardFallsBackToTheComPort) {
  Fixture f;
  f.settings.VexioActive = true;
  auto env = f.Env(f.empty);
  ASSERT_TRUE(SelectPort(f.settings, f.hw, env, f.connection));
  // The choice of the card is taken back in the settings too, not just passed over for this start.
  // The search then goes on to the COM ports, and as one is free the missing card's message stays
  // the only one.
  EXPECT_FALSE(f.settings.VexioActive);
  EXPECT_EQ(f.hw.HardwareType, 0);
  EXPECT_EQ(f.hw.VexioCardNumber, 0);
  ASSERT_EQ(f.messages.shown.size(), 1u);
  EXPECT_EQ(f.messages.shown[0], "No response from VEXIO !");
  EXPECT_EQ(f.connection.Transport, f.connection.Serial.get());
}

// The index is a place in VexioAddressTable and must match the one in the settings for the card to
// be found. Index 0 goes with data port 0x370 and status port 0x371, index 3 with 0x340 and 0x341,
// as the hand-made cards below show.
SimulatedCardSettings CardAt(std::uint8_t index, std::uint16_t number) {
  SimulatedCardSettings s;
  s.address = VexioAddressTable[index];
  s.cardNumber = number;
  return s;
}

TEST(TransportSelection, CardFoundIsTheTransport) {
  Fixture f;
  SimulatedVexioCard card(CardAt(2, 4711));
  card.Start();
  f.settings = {true, 2, 0};
  auto env = f.Env(card);
  ASSERT_TRUE(SelectPort(f.settings, f.hw, env, f.connection));
  // The text after << is evaluated only when the check fails, so at(0) is not reached while the
  // list is empty.
  EXPECT_TRUE(f.messages.shown.empty()) << f.messages.shown.at(0);
  EXPECT_TRUE(f.settings.VexioActive);
  EXPECT_EQ(f.hw.HardwareType, VexioHardwareType);
  // The number is filled up with zeros to five places, enough for the largest 16-bit number,
  // 65535: 4711 gives 04711.
  EXPECT_EQ(f.hw.LastHardwareText, "VEXIO No. 04711");
  EXPECT_EQ(f.connection.Transport, f.connection.Card.get());
  EXPECT_FALSE(f.connection.Comm.IsOpen());
  // The card takes the end block on its next millisecond.
  for (int i = 0; i < 1000 && card.mode() != SimulatedVexioCard::Mode::Running; ++i) usleep(1000);
  EXPECT_EQ(card.mode(), SimulatedVexioCard::Mode::Running);
  EXPECT_GT(card.blocksTaken(), 0u);
  card.Stop();
}

// [Ports] Controller=none: whatever else is set up, nothing is looked for
// or opened, nothing is told, and the link takes every command and counts it.
TEST(TransportSelection, WithoutAControllerNothingIsOpenedAndCommandsAreCountedAndDropped) {
  struct Case {
    const char* what;
    bool vexio;      // the card chosen (and one present on the bus)
    bool portsBusy;  // both COM ports held by others
  } cases[] = {{"a free COM port", false, false}, {"both ports busy", false, true}, {"the card chosen", true, false}};
  for (const Case& c : cases) {
    Fixture f;
    SimulatedVexioCard card(CardAt(0, 12));
    card.Start();
    SerialPort h1, h2;
    if (c.portsBusy) {
      ASSERT_TRUE(h1.Open(f.com1.path));
      ASSERT_TRUE(h2.Open(f.com2.path));
    }
    f.settings = {c.vexio, 0, 0};
    auto env = f.Env(card);
    env.Ports.NoController = true;
    ASSERT_TRUE(SelectPort(f.settings, f.hw, env, f.connection)) << c.what;
    EXPECT_TRUE(f.messages.shown.empty()) << c.what << ": " << f.messages.shown.at(0);
    ASSERT_NE(f.connection.Counting, nullptr) << c.what;
    EXPECT_EQ(f.connection.Transport, f.connection.Counting.get()) << c.what;
    EXPECT_EQ(f.connection.Drain, f.connection.Counting.get()) << c.what;
    EXPECT_FALSE(f.connection.Comm.IsOpen()) << c.what;
    EXPECT_FALSE(f.settings.VexioActive) << c.what << ": no card without a controller";
    EXPECT_EQ(card.blocksTaken(), 0u) << c.what << ": the card was not asked";
    EXPECT_EQ(f.hw.LastHardwareText, NoControllerText(UiLanguage::English)) << c.what;

    // Two commands with the NUL pacing between them; then a third.
    const std::uint8_t first[] = {'G', '1', '\r', 0, 0, 'X', '\r'};
    const std::uint8_t third[] = {'R', '\r'};
    EXPECT_TRUE(f.connection.Transport->WriteBytes(first, sizeof first));
    EXPECT_TRUE(f.connection.Transport->WriteBytes(third, sizeof third));
    // Commands are counted by their carriage returns: two in first, one in third. The NULs are
    // pacing and do not count as bytes: first has 7 bytes less 2 NULs, third has 2, which makes 5
    // + 2 = 7.
    EXPECT_EQ(f.connection.Counting->CommandsDropped(), 3u) << c.what;
    EXPECT_EQ(f.connection.Counting->BytesDropped(), 7u) << c.what;
    EXPECT_EQ(f.connection.Transport->TransmitQueueCount(), 0) << c.what;
    EXPECT_EQ(f.connection.Transport->ReceiveQueueCount(), 0) << c.what;
    EXPECT_TRUE(f.connection.Drain->WaitTransmitEmpty(0)) << c.what;
    CloseTransport(f.settings, env, f.connection);
    EXPECT_TRUE(f.messages.shown.empty()) << c.what;
    EXPECT_EQ(f.connection.Transport, nullptr) << c.what;
    card.Stop();
  }
  EXPECT_EQ(NoControllerText(UiLanguage::German), "Kein Steuergerät (Probe)");
  EXPECT_EQ(NoControllerText(UiLanguage::Dutch), "Geen besturing (repetitie)");
}

// ReadVexioCardNumber gives the card's number itself as the result and 1 for no card, so the
// neighbours 0 and 2 and the largest 16-bit value must come back unchanged.
TEST(TransportSelection, CardNumbersOtherThanOneAreCards) {
  for (std::uint16_t number : {0, 2, 65535}) {
    SimulatedVexioCard card(CardAt(0, number));
    card.Start();
    EXPECT_EQ(ReadVexioCardNumber(card, 0), number);
    card.Stop();
  }
  // A bus whose status never shows bit 7: about a second of tries, then 1.
  class NeverReady final : public PortBus {
   public:
    int statusReads = 0;
    std::uint8_t In(std::uint16_t port) override {
      if (port == 0x371) ++statusReads;
      return 0x20;
    }
    void Out(std::uint16_t, std::uint8_t) override {}
  } never;
  EXPECT_EQ(ReadVexioCardNumber(never, 0), NoVexioCard);
  EXPECT_EQ(never.statusReads, 3 + 100) << "three reads before the tries, one per try";
  SimulatedVexioCard elsewhere(CardAt(7, 99));
  elsewhere.Start();
  EXPECT_EQ(ReadVexioCardNumber(elsewhere, 0), NoVexioCard) << "a card at another address does not answer";
  elsewhere.Stop();
}

TEST(TransportSelection, IdentificationExchangeInOrder) {
  // A card at 0x340 that is ready at once and answers 'Z' with number 0x0102
  // (low byte first); every port access is recorded.
  class RecordingCard final : public PortBus {
   public:
    std::string log;  // 's' status read, 'd' data read, '0' zero written, 'Z', '?' other
    std::deque<std::uint8_t> reply;
    std::uint8_t In(std::uint16_t port) override {
      if (port == 0x341) {
        log += 's';
        // Bit 7 set means ready, bit 5 set means nothing to read: 0xA0 has both, 0x80 is ready
        // with answer bytes waiting.
        return reply.empty() ? 0xA0 : 0x80;
      }
      if (port != 0x340) return 0xFF;
      log += 'd';
      if (reply.empty()) return 0;
      std::uint8_t b = reply.front();
      reply.pop_front();
      return b;
    }
    void Out(std::uint16_t port, std::uint8_t v) override {
      log += port != 0x340 ? '?' : v == 0 ? '0' : v == 'Z' ? 'Z' : '?';
      if (v == 'Z') reply = {'V', 'E', 'X', 'I', 'O', 0, 0x02, 0x01};
    }
  } card;
  EXPECT_EQ(ReadVexioCardNumber(card, 3), 0x0102);
  // Two status reads, 255 zeros, one status read; then the first try finds
  // the card ready, asks with 'Z' and reads the eight answer bytes.
  EXPECT_EQ(card.log, "ss" + std::string(255, '0') + "s" + "sZ" + "sdsdsdsdsdsdsdsd");
}

TEST(TransportSelection, ALateAnswerIsTakenNotAskedForAgain) {
  // A card that answers 'Z' only after 8 ms, past the exchange's 5 ms.
  class LateCard final : public PortBus {
   public:
    std::deque<std::uint8_t> reply;
    std::chrono::steady_clock::time_point askedAt{};
    int asked = 0;
    std::uint8_t In(std::uint16_t port) override {
      bool answered = asked > 0 && std::chrono::steady_clock::now() - askedAt >= std::chrono::milliseconds(8);
      if (port == 0x370) {
        if (!answered || reply.empty()) return 0;
        std::uint8_t b = reply.front();
        reply.pop_front();
        return b;
      }
      if (asked == 0) return 0xA0;  // ready, nothing to read
      // Bit 7 stays clear once asked, so the card no longer shows itself ready. Bit 5 alone tells
      // the state: 0x20 while the answer is outstanding or used up, 0x00 while bytes wait.
      return answered && !reply.empty() ? 0x00 : 0x20;
    }
    void Out(std::uint16_t port, std::uint8_t v) override {
      if (port != 0x370 || v != 'Z') return;
      // A second 'Z' would raise the count, start the 8 ms anew and refill the answer; the count
      // of 1 below shows that the late bytes were waited for.
      ++asked;
      askedAt = std::chrono::steady_clock::now();
      reply = {'V', 'E', 'X', 'I', 'O', 0, 0x39, 0x30};
    }
  } card;
  EXPECT_EQ(ReadVexioCardNumber(card, 0), 0x3039);
  EXPECT_EQ(card.asked, 1);
}

TEST(TransportSelection, DriverMissingOrBrokenIsNoCard) {
  std::vector<std::uint8_t> good = EncodeVexioDriverBlock(0x1000, std::vector<std::uint8_t>(40, 0x90));
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 3);  // ends inside the block
  std::vector<std::uint8_t> noEnd = good;                             // the end block is missing
  std::vector<std::uint8_t> badSum = good;
  // Turning over the bits of the block's last byte spoils its checksum. The two zeros added next
  // are the end block, so the file itself is complete and only the card can refuse it.
  badSum.back() ^= 0xFF;
  badSum.insert(badSum.end(), {0, 0});
  struct Case {
    const char* what;
    std::string path;
    bool sentAnything;
  } cases[] = {
      {"missing", ::testing::TempDir() + "/no-such-VEXIO.DRV", false},
      {"ends inside a block", TempFile("truncated.drv", truncated), false},
      {"no end block", TempFile("noend.drv", noEnd), false},
      {"block not acknowledged", TempFile("badsum.drv", badSum), true},
  };
  for (const Case& c : cases) {
    Fixture f;
    SimulatedVexioCard card(CardAt(0, 300));
    card.Start();
    f.settings = {true, 0, 0};
    auto env = f.Env(card, c.path);
    ASSERT_TRUE(SelectPort(f.settings, f.hw, env, f.connection)) << c.what;
    EXPECT_FALSE(f.settings.VexioActive) << c.what;
    EXPECT_EQ(f.hw.HardwareType, 0) << c.what;
    ASSERT_EQ(f.messages.shown.size(), 1u) << c.what;
    EXPECT_EQ(f.messages.shown[0], "No response from VEXIO !") << c.what;
    // Refused blocks count as sent. With a missing or incomplete file both counters stay at 0, so
    // the file is checked to its end before the first block goes out.
    EXPECT_EQ(card.blocksTaken() + card.blocksRefused() > 0, c.sentAnything) << c.what;
    EXPECT_EQ(f.connection.Transport, f.connection.Serial.get()) << c.what;
    card.Stop();
  }
}

TEST(TransportSelection, CardThatStopsTakingBytesTimesOut) {
  // A card that answers the exchange but then never lets a byte in.
  class StuckCard final : public PortBus {
   public:
    SimulatedVexioCard inner{CardAt(0, 5)};
    bool identified = false;
    std::uint8_t In(std::uint16_t port) override {
      std::uint8_t v = inner.In(port);
      // Bit 6 set means the card has no room for a byte. It is forced on from the first 'Z', so
      // the identification goes through and the driver download is what gets stuck.
      if (port == 0x371 && identified) v |= 0x40;
      return v;
    }
    void Out(std::uint16_t port, std::uint8_t v) override {
      if (v == 'Z') identified = true;
      inner.Out(port, v);
    }
  } card;
  card.inner.Start();
  Fixture f;
  f.settings = {true, 0, 0};
  auto env = f.Env(card);
  // Short, so that the wait for the card to take a byte ends after 50 ms. The result is then the
  // same as with no card: one message, and the card switched off in the settings.
  env.ByteWaitLimitMs = 50;
  ASSERT_TRUE(SelectPort(f.settings, f.hw, env, f.connection));
  EXPECT_FALSE(f.settings.VexioActive);
  EXPECT_EQ(f.messages.shown.size(), 1u);
  card.inner.Stop();
}

TEST(TransportSelection, ShutdownGoesOnWhenTheRingDoesNotDrain) {
  // The 10 ms timer is not running, so the ring never drains.
  INITLMRTIME(1);
  SimulatedVexioCard card(CardAt(0, 8));
  card.Start();
  Fixture f;
  f.settings = {true, 0, 0};
  auto env = f.Env(card);
  ASSERT_TRUE(SelectPort(f.settings, f.hw, env, f.connection));
  const std::uint8_t bytes[3] = {'R', '0', '\r'};
  f.connection.Transport->WriteBytes(bytes, 3);
  // Set only now, so it bears on the closing and not on SelectPort. The three bytes written above
  // are still in the ring when the limit runs out, which brings the message; CloseTransport then
  // goes on with the rest.
  env.DrainLimitMs = 50;
  CloseTransport(f.settings, env, f.connection);
  ASSERT_EQ(f.messages.shown.size(), 1u);
  EXPECT_EQ(f.messages.shown[0], VexioStuckMessage(UiLanguage::English));
  EXPECT_EQ(card.mode(), SimulatedVexioCard::Mode::Download)
      << "the closing exchange identified the card again, which now waits for a driver";
  card.Stop();
  KILLLMRTIME();
}

}  // namespace
}  // namespace lumora
