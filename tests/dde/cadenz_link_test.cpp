// The cadenz AV items and client operations against a recording host and
// conversation.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "dde/cadenz_link.h"

namespace lumora {
namespace {

// SetClock and SetCounter write the same counter but are counted separately, so a test can tell
// which of them the link used as well as where the clock ended up. The time in now stands still
// until a test changes it, which makes the delay computed from a stamp exact.
struct Host final : CadenzHost {
  std::uint8_t source = ClockSourceCadenz;
  bool edit = true;
  std::int32_t counter = 0;  // 10 ms units
  int setClockCalls = 0, setCounterCalls = 0, shownNow = 0, plays = 0, edits = 0;
  bool panel = false;
  std::vector<std::string> notices;
  std::int64_t now = 100000;

  std::uint8_t ClockSource() override { return source; }
  bool EditMode() override { return edit; }
  void SetClock(ShowTime t) override {
    ++setClockCalls;
    counter = static_cast<std::int32_t>(CounterOfShowTime(t));
  }
  void SetCounter(std::int32_t c) override {
    ++setCounterCalls;
    counter = c;
  }
  void ShowClockNow() override { ++shownNow; }
  void ShowNotice(const std::string& t) override { notices.push_back(t); }
  void SetCadenzPanelVisible(bool v) override { panel = v; }
  void PressPlay() override { ++plays; }
  void PressEdit() override { ++edits; }
  std::int64_t NowMs() override { return now; }
};

// Open calls done before it returns, so a test can look at the link directly after ConnectCadenz.
// With present set to false it reports failure with an empty frequency text.
struct Conversation final : CadenzConversation {
  bool present = true;
  std::string freq = "44100";
  bool open = false;
  std::vector<std::pair<std::string, std::string>> pokes;
  // Answers at once, as a cadenz AV that is quick.
  void Open(OpenDone done) override {
    open = present;
    done(present, present ? freq : std::string());
  }
  void Close() override { open = false; }
  void Poke(const std::string& item, const std::string& text) override { pokes.emplace_back(item, text); }
};

class CadenzLinkTest : public ::testing::Test {
 protected:
  Host host;
  Conversation conv;
  std::int32_t frequency = DefaultCadenzFrequency;
  // Declared last because it is built on the three members above. The frequency is shared both
  // ways: tests write it to set up a case and read it to see what the link stored.
  CadenzLink link{host, conv, frequency, UiLanguage::English};
};

// The position in samples becomes steps of a twentieth of a second, rounded down: 441000 at 44100
// Hz is 10 s or 200 steps, and 22050 * 20 / 48000 = 9.19 gives 9. Text that is no number counts as
// 0 and is not refused.
TEST_F(CadenzLinkTest, SetLocDividesByTheFrequencyIn20ths) {
  struct Case {
    std::int32_t freq;
    const char* text;
    std::int32_t steps;
  } cases[] = {
      {44100, "441000", 200},
      {48000, "22050", 9},
      {44100, "abc", 0},
      {44100, "", 0},
      {44100, " 2205 ", 1},
      {44100, "-44100", 0},              // before the start: 0
      {20, "99999999999", MaxShowTime},  // beyond the day: its end
  };
  for (const Case& c : cases) {
    frequency = c.freq;
    // A value that none of the cases ends on, so that a result of 0 shows a clock that was really
    // set.
    host.counter = 12345;
    EXPECT_EQ(link.Poke("SetLoc", c.text, nullptr), PokeOutcome::Done) << c.text;
    EXPECT_EQ(host.counter, c.steps * 5) << c.text << " at " << c.freq;
  }
  EXPECT_EQ(host.shownNow, 7);
  // SetLoc moves the clock under another source as well, unlike SetLocPlay, which is ignored
  // there.
  host.source = 1;  // every clock source
  frequency = 44100;
  EXPECT_EQ(link.Poke("SetLoc", "441000", nullptr), PokeOutcome::Done);
  EXPECT_EQ(host.counter, 1000);
}

// The two items have different lower limits. SetLocPlay divides by the frequency over 100, and in
// whole numbers 99 / 100 is 0, so anything below 100 has to be refused before the division.
TEST_F(CadenzLinkTest, BadValuesLeaveTheClockAndAreRefusedByName) {
  struct Case {
    const char* item;
    std::int32_t freq;
    const char* text;
  } cases[] = {
      {"SetLoc", 19, "441000"},  // frequency below 20
      {"SetLoc", 0, "441000"},
      {"SetLocPlay", 99, "44100 :100000"},  // below 100
      {"SetLocPlay", 44100, "44100"},       // no colon
      {"SetLocPlay", 44100, ":100000"},     // nothing before it
      {"SetLocPlay", 44100, "4x100 :100000"},
      {"SetLocPlay", 44100, "44100 :1e5"},
  };
  for (const Case& c : cases) {
    frequency = c.freq;
    host.counter = 777;
    host.notices.clear();
    std::string error;
    EXPECT_EQ(link.Poke(c.item, c.text, &error), PokeOutcome::BadValue) << c.item << " " << c.text;
    EXPECT_EQ(host.counter, 777) << c.text;
    EXPECT_NE(error.find(c.item), std::string::npos) << error;
    ASSERT_EQ(host.notices.size(), 1u);
    // The caller and the user get the same text: the error returned through the pointer is also
    // the one notice shown.
    EXPECT_EQ(host.notices[0], error);
  }
  EXPECT_EQ(link.Poke("Unknown", "1", nullptr), PokeOutcome::UnknownItem);
}

TEST_F(CadenzLinkTest, SetLocPlayTakesPositionWithoutItsLastCharacterAndTheStamp) {
  host.now = 100000;
  // (P - (now - T)) * 10 / (44100 / 100): P = 44100, no delay: 1000 units.
  EXPECT_EQ(link.Poke("SetLocPlay", "44100 :100000", nullptr), PokeOutcome::Done);
  EXPECT_EQ(host.counter, 1000);
  EXPECT_EQ(host.setClockCalls, 0) << "set directly, without jump detection";
  // The character before the colon is dropped whatever it is, here an X instead of a blank. The
  // stamp is 441 ms old, which leaves 43659, and 43659 * 10 / 441 = 990.
  EXPECT_EQ(link.Poke("SetLocPlay", "44100X:99559", nullptr), PokeOutcome::Done);
  EXPECT_EQ(host.counter, (44100 - 441) * 10 / 441);
  // Past 32 bits: an hour and a half of samples.
  EXPECT_EQ(link.Poke("SetLocPlay", "238140000 :100000", nullptr), PokeOutcome::Done);
  EXPECT_EQ(host.counter, 238140000LL * 10 / 441 > MaxShowTime * 5 ? MaxShowTime * 5 : 238140000LL * 10 / 441);
  host.source = 1;
  host.counter = 5;
  EXPECT_EQ(link.Poke("SetLocPlay", "44100 :100000", nullptr), PokeOutcome::Done);
  EXPECT_EQ(host.counter, 5) << "only with the cadenz AV clock";
  // The clock source is looked at before the text, so under another source even a malformed value
  // counts as done.
  EXPECT_EQ(link.Poke("SetLocPlay", "garbage", nullptr), PokeOutcome::Done) << "ignored, so not refused";
}

TEST_F(CadenzLinkTest, FreqAndRequest) {
  EXPECT_EQ(link.Poke("Freq", "48000", nullptr), PokeOutcome::Done);
  EXPECT_EQ(frequency, 48000);
  EXPECT_EQ(link.Request("Freq"), "48000");
  // The frequency is 48000 at this point, so 44100 afterwards shows that a bad text restores the
  // default and does not keep the last good value.
  EXPECT_EQ(link.Poke("Freq", "fast", nullptr), PokeOutcome::Done);
  EXPECT_EQ(frequency, 44100);
  link.Poke("SetLoc", "10", nullptr);
  EXPECT_EQ(link.Request("SetLoc"), "10");
  // A known item that holds no text answers with an empty string; only an unknown one gives no
  // answer at all.
  EXPECT_EQ(link.Request("Play"), "");
  EXPECT_EQ(link.Request("Nope"), std::nullopt);
}

TEST_F(CadenzLinkTest, PlayAndStopOnlyWithTheCadenzClockAndNothingPokedBack) {
  // Connected first, because without a conversation nothing could be poked and the empty list
  // below would prove nothing.
  link.ConnectCadenz();
  link.Poke("Play", "", nullptr);
  link.Poke("Stop", "", nullptr);
  EXPECT_EQ(host.plays, 1);
  EXPECT_EQ(host.edits, 1);
  EXPECT_TRUE(conv.pokes.empty()) << "the host presses the buttons as the program";
  host.source = 1;  // TC int
  link.Poke("Play", "", nullptr);
  EXPECT_EQ(host.plays, 1);
}

// The length is checked before the meaning. "48000" followed by a thousand blanks is refused
// although blanks around a number are otherwise accepted, and the overlong name is a bad value,
// while the one of 201 characters still gets as far as being unknown.
TEST_F(CadenzLinkTest, TextsLongerThanAnyValueAreRefusedAndErrorsQuoteTheirStartOnly) {
  const std::string longName(10000, 'x');
  const std::string longNumber(300, '1');
  struct Case {
    std::string item, text;
    PokeOutcome outcome;
  };
  const Case cases[] = {
      {"SetLoc", longNumber, PokeOutcome::BadValue},
      {"ArrLoad", std::string(5000, ' '), PokeOutcome::BadValue},
      {"Freq", "48000" + std::string(1000, ' '), PokeOutcome::BadValue},
      {longName, "1", PokeOutcome::BadValue},
      {"x" + std::string(200, 'y'), "1", PokeOutcome::UnknownItem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item.substr(0, 10) + " " + c.text.substr(0, 10));
    // Stores a known text first, so that the request below can show that the refused one did not
    // replace it.
    ASSERT_EQ(link.Poke("SetLoc", "0", nullptr), PokeOutcome::Done);
    const int connects = conv.open ? 1 : 0;
    std::string error;
    EXPECT_EQ(link.Poke(c.item, c.text, &error), c.outcome);
    // The error names what was refused by its first 64 bytes at most.
    EXPECT_LT(error.size(), 160u) << error;
    EXPECT_NE(error.find(c.item.substr(0, std::min<std::size_t>(c.item.size(), 16))), std::string::npos) << error;
    // Nothing of the long text is kept or acted on.
    EXPECT_EQ(link.Request("SetLoc"), std::optional<std::string>("0"));
    EXPECT_EQ(frequency, DefaultCadenzFrequency);
    // No case connects beforehand, so this catches an ArrLoad that opens the conversation in spite
    // of its overlong text.
    EXPECT_EQ(conv.open ? 1 : 0, connects);
  }
}

TEST_F(CadenzLinkTest, ConnectArrLoadArrClose) {
  conv.freq = "48000";
  link.ConnectCadenz();
  EXPECT_TRUE(link.Connected());
  EXPECT_TRUE(host.panel);
  EXPECT_EQ(frequency, 48000);
  link.Poke("ArrClose", "", nullptr);
  EXPECT_FALSE(link.Connected());
  EXPECT_FALSE(host.panel);
  EXPECT_EQ(host.notices.back(), "Arrangement geschlossen.");
  link.PokePlay();
  EXPECT_TRUE(conv.pokes.empty()) << "no poke after ArrClose";
  // The frequency is still 48000 from the first connection, so the 44100 below must come from the
  // fallback for an unreadable answer.
  conv.freq = "nonsense";
  link.Poke("ArrLoad", "", nullptr);
  EXPECT_TRUE(link.Connected());
  EXPECT_EQ(frequency, 44100);
  EXPECT_EQ(host.notices.back(), "Arrangement geöffnet.");
  link.PokePlay();
  link.PokeStop();
  ASSERT_EQ(conv.pokes.size(), 2u);
  EXPECT_EQ(conv.pokes[0], (std::pair<std::string, std::string>{"Play", ""}));
  EXPECT_EQ(conv.pokes[1], (std::pair<std::string, std::string>{"Stop", ""}));
  // The link is still connected here. A load that finds no partner has to end the old connection
  // and hide the panel, not leave both as they were.
  conv.present = false;
  link.Poke("ArrLoad", "", nullptr);
  EXPECT_FALSE(link.Connected());
  EXPECT_FALSE(host.panel);
}

// 1234 steps are 61 s and 14 steps over; at 50 ms each that makes 700 ms, hence 00:01:01:700.
// Nothing happens outside edit mode or under source 0. Source 1 sets the clock even without a
// connection, whereas source 3 needs the connection for both effects.
TEST_F(CadenzLinkTest, SendClockToCadenzTextsAndConditions) {
  EXPECT_EQ(CadenzTimeText(1234), "00:01:01:700");
  EXPECT_EQ(CadenzTimeText(MaxShowTime), "24:00:00:000");
  EXPECT_EQ(CadenzTimeText(0), "00:00:00:000");
  struct Case {
    std::uint8_t source;
    bool connected, edit;
    bool clockSet, poked;
  } cases[] = {
      {0, true, true, false, false},  {1, true, true, true, true},    {2, true, true, true, true},
      {3, true, true, true, true},    {3, false, true, false, false}, {1, false, true, true, false},
      {1, true, false, false, false},
  };
  for (const Case& c : cases) {
    conv.present = c.connected;
    // Connects anew for each case; with present false this also ends the connection left by the
    // case before.
    link.ConnectCadenz();
    host.source = c.source;
    host.edit = c.edit;
    host.setClockCalls = 0;
    conv.pokes.clear();
    link.SendClockToCadenz(1234);
    EXPECT_EQ(host.setClockCalls, c.clockSet ? 1 : 0) << int(c.source) << c.connected << c.edit;
    ASSERT_EQ(conv.pokes.size(), c.poked ? 1u : 0u);
    if (c.poked) {
      EXPECT_EQ(conv.pokes[0].second, "00:01:01:700");
    }
  }
}

// The poked numbers and the returned strip fit together: the other window is given the full width
// down to row 18, and the returned strip begins at that row.
TEST_F(CadenzLinkTest, WindowStripOn640x480) {
  link.ConnectCadenz();
  WindowStrip s = link.BtnWndClick(640, 480, 434);
  EXPECT_EQ(s.Left, 0);
  EXPECT_EQ(s.Top, 18);
  EXPECT_EQ(s.Width, 640);
  ASSERT_EQ(conv.pokes.size(), 1u);
  EXPECT_EQ(conv.pokes[0], (std::pair<std::string, std::string>{"MoveWindow", "0,0,640,18"}));
}

}  // namespace
}  // namespace lumora

#include "show/cue_table.h"
#include "show/show_time.h"

namespace lumora {
namespace {

TEST(InsertLineAtClockTest, BetweenCuesAtTheEndAndWhenFull) {
  CueTable table;
  for (std::int32_t t : {240, 260}) {
    table.EntryRow().Time = t;
    // Committed cues get type 1, so that the inserted line, which has type 0, can be told apart
    // from them.
    table.EntryRow().Type = 1;
    table.CommitEntryRow();
  }
  ASSERT_EQ(table.CueCount(), 2);
  // Clears the flag after the setup, so that the one seen below can only come from the insertion.
  table.SetModified(false);
  EXPECT_EQ(InsertLineAtClock(table, 247), 1);
  EXPECT_EQ(table.CueCount(), 3);
  EXPECT_EQ(table[1].Time, 247);
  EXPECT_EQ(table[1].Type, 0);
  EXPECT_EQ(table[2].Time, 260);
  EXPECT_TRUE(IsBlankRecord(table.EntryRow()));
  EXPECT_TRUE(table.Modified());
  EXPECT_EQ(InsertLineAtClock(table, 999), 3) << "just before the entry row";
  EXPECT_EQ(table[3].Time, 999);
  EXPECT_EQ(InsertLineAtClock(table, 240), 0) << "before the cue at the same time";
  // Sets the count directly to reach the limit without 1999 commits. A full table answers -1 and
  // keeps its count.
  table.SetCueCount(1999);
  EXPECT_EQ(InsertLineAtClock(table, 5), -1);
  EXPECT_EQ(table.CueCount(), 1999);
}

}  // namespace
}  // namespace lumora
