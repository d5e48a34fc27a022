// The reply parser: clock steps, Z and G replies, the clock correction and
// the hardware texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "controller/replies.h"
#include "show/show_time.h"

namespace lumora {
namespace {

// The fake keeps only the raw counter, so SetClock passes through CounterOfShowTime and a test
// sees either setter in the same field. One show time step of a twentieth of a second is five
// counter units: ReceivedTime 200 shows as counter 1000.
class FakeClock final : public ReplyClock {
 public:
  std::int32_t counter = 0;
  std::uint8_t source = ClockSourceTcInt;
  bool on = false;
  int jumps = 0;
  std::int32_t ReadCounter() override { return counter; }
  void SetClock(std::int32_t t) override { counter = static_cast<std::int32_t>(CounterOfShowTime(t)); }
  std::uint8_t CurrentClockSource() override { return source; }
  void SetCounter(std::int32_t c) override { counter = c; }
  bool ClockOn() override { return on; }
  void FlagTimecodeJump() override { ++jumps; }
};

class RecordingMessages final : public MessageBoxService {
 public:
  std::vector<std::string> shown;
  // The expectations sit inside the fake, so each warning a test provokes is also checked to be a
  // plain information box with an OK button.
  MsgAnswer ShowMessage(MsgKind kind, MsgButtons buttons, const std::string& text) override {
    EXPECT_EQ(kind, MsgKind::Information);
    EXPECT_EQ(buttons, MsgButtons::Ok);
    shown.push_back(text);
    return MsgAnswer::Ok;
  }
};

class BytesTransport final : public ControllerTransport {
 public:
  std::deque<std::uint8_t> in;
  std::uint16_t TransmitQueueCount() override { return 0; }
  void FlushTransmit() override {}
  bool WriteBytes(const std::uint8_t*, std::size_t) override { return true; }
  // The cast keeps the low 16 bits: 70000 waiting bytes would be reported as 4464.
  // Fixture::Receive therefore works from the size of the deque and not from this count.
  std::uint16_t ReceiveQueueCount() override { return static_cast<std::uint16_t>(in.size()); }
  std::uint8_t ReadByte() override {
    if (in.empty()) return 0;
    std::uint8_t b = in.front();
    in.pop_front();
    return b;
  }
  void FlushReceive() override { in.clear(); }
};

struct Fixture {
  ControllerReplies replies;
  HardwareIdentity hw;
  FakeClock clock;
  RecordingMessages messages;
  // The context works on the members declared above, so a test may change f.clock or f.replies
  // after construction and read the parser's results from them. They have to stay declared before
  // ctx.
  ReplyContext ctx{replies, hw, clock, messages, UiLanguage::English};
  BytesTransport line;

  Fixture() { hw.LastHardwareText = NoHardwareText(UiLanguage::English); }
  // Loops until the queue is empty, so it must not be called while replies.Paused is set: a paused
  // parser takes no bytes and the loop would never end.
  void Receive(const std::string& bytes) {
    for (char c : bytes) line.in.push_back(static_cast<std::uint8_t>(c));
    // The count is 16 bits wide: a long stream comes in several calls.
    while (!line.in.empty()) CommReceive(ctx, line, static_cast<int>(std::min<std::size_t>(line.in.size(), 60000)));
  }
};

// The digits are hexadecimal and their number picks the unit. 0x64 is 100: as tenths that is 10 s
// or 200 steps, as seconds it is 100 s or 2000 steps.
TEST(Replies, ZReplyInSecondsOrTenths) {
  struct Case {
    const char* bytes;
    std::uint8_t source;
    std::int32_t received;
  } cases[] = {
      {"Z64\r", ClockSourceTcInt, 200},     // two digits: tenths
      {"Z0064\r", ClockSourceTcInt, 2000},  // four digits: seconds
      {"Z00064\r", 0, 200},                 // five digits: tenths, TC ext
      {"Z\r", 0, 0},                        // no digits: tenths of nothing
      {"Z0064\r", 2, 0},                    // WAVE takes no time code
      {"Z0064\r", 3, 0},                    // nor does cadenz AV
  };
  for (const Case& c : cases) {
    Fixture f;
    f.clock.source = c.source;
    f.Receive(c.bytes);
    EXPECT_EQ(f.replies.ReceivedTime, c.received) << c.bytes;
    // The clock must follow the received time exactly. Both start at 0, so for the sources that
    // take no time code this also shows that the clock was left alone.
    EXPECT_EQ(f.clock.counter, c.received * 5) << c.bytes;
  }
}

TEST(Replies, JumpFlagBeyondHalfASecond) {
  struct Case {
    std::int32_t before;
    const char* bytes;
    bool jump;
  } cases[] = {
      {190, "Z64\r", false},  // 200 - 190 = 10 steps, 0.5 s
      {210, "Z64\r", false},
      {189, "Z64\r", true},  // 11 steps, 0.55 s
      {211, "Z64\r", true},
  };
  for (const Case& c : cases) {
    Fixture f;
    // The jump is measured from the previously received time, not from the clock. The counter is 0
    // in each case, so a comparison with it would flag a jump for 190 and 210 too.
    f.replies.ReceivedTime = c.before;
    f.Receive(c.bytes);
    EXPECT_EQ(f.clock.jumps, c.jump ? 1 : 0) << c.before;
  }
}

TEST(Replies, ClockStepsPullTheClockIntoStep) {
  // ReceivedTime 999 and a '.' make 1000 (t = 5000 ticks); the clock may
  // lead by up to 300 ticks, never lag.
  struct Case {
    std::int32_t counter;
    std::int32_t after;
  } cases[] = {{5000, 5000}, {5299, 5299}, {5300, 5300}, {5301, 5000}, {4999, 5000}, {0, 5000}};
  for (const Case& c : cases) {
    Fixture f;
    // The correction has to come after the step is counted. Before it, 999 stands for 4995 ticks,
    // and a clock at 4999 would pass as leading by 4 instead of being pulled up to 5000.
    f.replies.ReceivedTime = 999;
    f.clock.counter = c.counter;
    f.Receive(".");
    EXPECT_EQ(f.replies.ReceivedTime, 1000);
    EXPECT_EQ(f.clock.counter, c.after) << c.counter;
  }
}

TEST(Replies, CommaCountsOnlyWhileTheClockRunsAndNeverCorrects) {
  Fixture f;
  // Far outside the window that '.' tolerates: two counted steps stand for 10 ticks, so a
  // correction would show at once.
  f.clock.counter = 7777;
  f.Receive(",,");
  EXPECT_EQ(f.replies.ReceivedTime, 0);
  f.clock.on = true;
  f.Receive(",,");
  EXPECT_EQ(f.replies.ReceivedTime, 2);
  EXPECT_EQ(f.clock.counter, 7777);
}

TEST(Replies, UnderLtcTheControllersTimeCodeMovesNothingUnderTcExt) {
  // TC ext following LTC: Z, '.' and ',' leave the clock to the LTC; TC int
  // still follows the controller's steps.
  struct Case {
    std::uint8_t source;
    const char* bytes;
    std::int32_t received;
  } cases[] = {
      {ClockSourceTcExt, "Z0064\r", 100},
      {ClockSourceTcExt, "..", 100},
      {ClockSourceTcExt, ",,", 100},
      {ClockSourceTcInt, "Z0064\r", 2000},
      {ClockSourceTcInt, "..", 102},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.replies.TimecodeFromLtc = true;
    f.replies.ReceivedTime = 100;
    f.clock.counter = 500;
    // The clock must run here, or ',' would be ignored for that reason alone and the case would
    // prove nothing about LTC.
    f.clock.on = true;
    f.clock.source = c.source;
    f.Receive(c.bytes);
    EXPECT_EQ(f.replies.ReceivedTime, c.received) << int{c.source} << " " << c.bytes;
    if (c.source == ClockSourceTcExt) {
      EXPECT_EQ(f.clock.counter, 500) << c.bytes;
      // The step from 100 to 2000 is far beyond the ten steps allowed, so a Z reply that was
      // evaluated at all would have raised the flag.
      EXPECT_EQ(f.clock.jumps, 0) << c.bytes;
    }
  }
}

// The first digit is the type and the rest the version, all hexadecimal. G8068 is type 8 with
// 0x068 = 104, shown as 1.04, while G30C is type 3 with 0x0C = 12, shown as 1.2: the type decides
// whether the version counts hundredths or tenths. The pairs 30B/30C and 8067/8068 pin the lowest
// version that passes without a warning.
TEST(Replies, IdentificationTextsAndWarnings) {
  struct Case {
    const char* bytes;
    std::uint16_t type, version;
    const char* text;
    bool warns;
  } cases[] = {
      {"G30C\r", 3, 12, "KV-BASE Vers:  1.2", false},
      {"G30B\r", 3, 11, "KV-BASE Vers:  1.1", true},
      {"G3\r", 3, 0, "KV-BASE / KV-Mini", true},
      {"G8068\r", 8, 104, "OSPREY Vers:  1.04", false},
      {"G8067\r", 8, 103, "OSPREY Vers:  1.03", true},
      {"G7\r", 7, 0, "MARLIN Vers. <unknown>", true},
      {"G74C\r", 7, 76, "MARLIN Vers:  0.76", false},
      {"G512\r", 5, 18, "KV-DISC Vers:  1.8", false},
      {"G61B\r", 6, 27, "KV-MAXI Vers:  2.7", false},
      {"G6\r", 6, 0, "<Hardware unknown>", true},
      {"G1\r", 1, 0, "RDA-1200", false},
      {"G2FF\r", 2, 255, "RDB-0600", false},
      {"G4\r", 4, 0, "VEXIO No. 00042", false},
      {"G0\r", 0, 0, "< no Hardware present >", true},
      {"G\r", 0, 0, "< no Hardware present >", true},
      {"G0FFFF\r", 0, 65535, "< no Hardware present >", true},  // type 0 warns whatever its version
      {"G9123\r", 9, 0x123, "< no Hardware present >", false},
  };
  for (const Case& c : cases) {
    Fixture f;
    // Only the type 4 text uses the card number, padded to five digits: 42 becomes 00042.
    f.hw.VexioCardNumber = 42;
    f.Receive(c.bytes);
    EXPECT_EQ(f.hw.HardwareType, c.type) << c.bytes;
    EXPECT_EQ(f.hw.HardwareVersion, c.version) << c.bytes;
    EXPECT_EQ(f.hw.LastHardwareText, c.text) << c.bytes;
    EXPECT_EQ(f.messages.shown.size(), c.warns ? 1u : 0u) << c.bytes;
  }
}

TEST(Replies, WarningAndNoHardwareTextInTheUiLanguage) {
  struct Case {
    UiLanguage lang;
    const char* warning;
    const char* noHardware;
  } cases[] = {
      {UiLanguage::German,
       "Die Version Ihrer Hardware arbeitet nicht korrekt\rmit Lumora 3.2 zusammen. Bitte updaten !",
       "< no Hardware present >"},
      {UiLanguage::Dutch, "Die hardware versie werkt niet goed samen met Lumora 3.2\rZorg s.v.p. voor een update !",
       "< geen hardware aanwezig >"},
      {UiLanguage::English,
       "Your Hardware revision works not good together\rwith Lumora 3.2. Please update your hardware!",
       "< no Hardware present >"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.ctx.Language = c.lang;
    // Type 0 warns whatever its version, which makes it the shortest reply that brings up the
    // message in each language.
    f.Receive("G0\r");
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0], c.warning);
    EXPECT_EQ(NoHardwareText(c.lang), c.noHardware);
  }
}

TEST(Replies, ReplySplitAcrossCallsAndGarbage) {
  Fixture f;
  // The reply letter and the digits so far must survive between calls. The leading x and y are
  // skipped, and the lowercase c neither counts as a digit nor ends the reply, so the four calls
  // together read as G30C.
  f.Receive("xyG3");
  f.Receive("0");
  f.Receive("c");  // lowercase is no digit
  f.Receive("C\r");
  EXPECT_EQ(f.hw.HardwareType, 3);
  EXPECT_EQ(f.hw.HardwareVersion, 12);
  // A new reply letter drops the unfinished one.
  f.Receive("G8Z64\r");
  EXPECT_EQ(f.hw.HardwareType, 3);
  EXPECT_EQ(f.replies.ReceivedTime, 200);
  // CR outside a reply and digits before a reply letter change nothing.
  f.Receive("\r12\r");
  EXPECT_EQ(f.replies.ReceivedTime, 200);
}

TEST(Replies, OverlongRepliesAreSafe) {
  Fixture f;
  f.Receive("G123456789\r");  // nine digits: the type digit is shifted out
  EXPECT_EQ(f.hw.HardwareType, 0);
  EXPECT_EQ(f.messages.shown.size(), 1u);
  // With its letter and CR this is 70002 bytes, more than the 60000 Receive passes in one call, so
  // the reply also runs across two calls.
  f.Receive("G" + std::string(70000, '8') + "\r");  // the count saturates
  EXPECT_EQ(f.hw.HardwareType, 0);
  f.Receive("ZFFFFFFFF\r");  // a time far beyond 24 h
  EXPECT_EQ(f.clock.jumps, 1);
}

TEST(Replies, PausedAndPollCounts) {
  Fixture f;
  f.replies.Paused = true;
  f.line.in.assign({'Z', '6', '4', '\r'});
  // Called directly because Receive would loop forever on a paused parser.
  CommReceive(f.ctx, f.line, 4);
  EXPECT_EQ(f.replies.ReceivedTime, 0);
  EXPECT_EQ(f.line.in.size(), 4u) << "a paused parser leaves the bytes to the memory functions";
  // With false, fewer than three waiting bytes give 0, so nothing is read yet; with true a single
  // byte is enough. Otherwise the result is the number waiting.
  EXPECT_EQ(ReplyPollCount(false, 2), 0);
  EXPECT_EQ(ReplyPollCount(false, 3), 3);
  EXPECT_EQ(ReplyPollCount(true, 1), 1);
  EXPECT_EQ(ReplyPollCount(true, 0), 0);
}

}  // namespace
}  // namespace lumora
