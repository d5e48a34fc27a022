// The filler rule of paced sending and what SendPacedCue puts on the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/memory_transport.h"
#include "controller/paced_send.h"
#include "tests/controller/cue_builder.h"
#include "tests/controller/recording_transport.h"

namespace lumora {
namespace {

struct FillerCase {
  const char* what;
  PacingRate rate;
  std::int64_t cueTicks;
  std::int32_t clock;
  std::uint16_t queued;
  std::size_t lead;
  std::optional<std::size_t> filler;
};

TEST(PacedFiller, FollowsTheRuleAtTheTransportsRate) {
  const FillerCase cases[] = {
      {"1 s ahead, empty queue, serial", SerialPacing, 1100, 1000, 0, 0, 960},
      {"1 s ahead, empty queue, card", CardPacing, 1100, 1000, 0, 0, 900},
      {"3 s ahead, serial", SerialPacing, 1300, 1000, 0, 0, 2880},
      {"fraction of a byte rounds down", SerialPacing, 1001, 1000, 0, 0, 9},
      {"queued bytes count against the gap", SerialPacing, 1100, 1000, 500, 0, 460},
      {"2990 queued: at most 9", SerialPacing, 1400, 1000, 2990, 0, 9},
      {"2999 queued: exactly 1", SerialPacing, 1400, 1000, 2999, 0, 1},
      {"3000 queued: nothing this tick", SerialPacing, 1300, 1000, 3000, 0, std::nullopt},
      {"past cue: one byte", SerialPacing, 900, 1000, 0, 0, 1},
      {"cue now: one byte", CardPacing, 1000, 1000, 0, 0, 1},
      {"queue already longer than the gap: one byte", CardPacing, 1010, 1000, 200, 0, 1},
      {"far ahead is capped by the room left", SerialPacing, 100000, 0, 0, 0, 2999},
      // The lead comes off the time left; the bounds hold for what remains.
      {"lead comes off the gap", SerialPacing, 1100, 1000, 0, 7, 953},
      {"lead and queued bytes both count", CardPacing, 1100, 1000, 500, 9, 391},
      {"lead longer than the gap: one byte", CardPacing, 1001, 1000, 0, 9, 1},
      {"lead of a past cue: one byte", SerialPacing, 900, 1000, 0, 7, 1},
      {"room bound is not shortened by the lead", SerialPacing, 1400, 1000, 2990, 7, 9},
      {"2999 queued with a lead: exactly 1", CardPacing, 1400, 1000, 2999, 9, 1},
      {"3000 queued with a lead: nothing", CardPacing, 1400, 1000, 3000, 9, std::nullopt},
      {"far ahead with a lead: the room left", SerialPacing, 100000, 0, 0, 7, 2999},
  };
  for (const FillerCase& c : cases) {
    EXPECT_EQ(FillerForCue(c.cueTicks, c.clock, c.queued, c.queued, c.rate, c.lead), c.filler) << c.what;
  }
}

TEST(PacedFiller, RoomIsTakenFromTheSecondReading) {
  // The queue grew between the two readings: the room follows the later one.
  EXPECT_EQ(FillerForCue(1300, 1000, 0, 2995, SerialPacing, 0), std::optional<std::size_t>(4));
  EXPECT_EQ(FillerForCue(1300, 1000, 0, 3100, SerialPacing, 0), std::optional<std::size_t>(1));
}

std::vector<CueRecord> OneAltn(std::int32_t time) {
  std::vector<CueRecord> r(2);
  r[0].Type = static_cast<std::uint8_t>(CueType::Altn);
  r[0].Time = time;
  r[0].Target = 0x0001;
  r[0].Param = 2;
  return r;
}

TEST(PacedSend, FillerThenTheCuesCommand) {
  MemoryTransport t;
  ControllerLink link;
  link.ProjectorsActive = true;
  link.Transport = &t;
  auto records = OneAltn(220);  // 1100 ticks
  ASSERT_EQ(SendPacedCue(link, SerialPacing, records, 1, 0, 1000), PacedSend::Sent);
  // 960 bytes of time left, less the command's seven bytes up to its CR.
  ASSERT_EQ(t.bytes.size(), 953u + CommandFrameSize);
  EXPECT_EQ(t.bytes.find_first_not_of('\0'), 953u);
  EXPECT_EQ(t.bytes.substr(953, 7), "H00012\r");
}

struct PacedCase {
  const char* what;
  PacingRate rate;
  CueRecord cue;
  bool active;
  std::int32_t clock;
  std::uint16_t queued;
  std::size_t filler;
  std::string firstCommand;  // the bytes that follow the filler, up to the first CR
};

TEST(PacedSend, FillerLeavesTheLeadBeforeTheCuesFirstCr) {
  using test::Cue;
  // Cues at 220 steps = 1100 ticks; the clock at 1000 leaves 960 bytes of
  // line time (serial) or 900 slots (card).
  const PacedCase cases[] = {
      {"serial, one command", SerialPacing, Cue(CueType::Altn, 0x0001, 2, 0, 220), true, 1000, 0, 953, "H00012\r"},
      {"serial, N then H: the N's CR counts", SerialPacing, Cue(CueType::Altn, 0x0001, 5, 0, 220), true, 1000, 0, 956,
       "N05\r"},
      {"serial, HOME", SerialPacing, Cue(CueType::Home, 0x0003, 0, 0, 220), true, 1000, 0, 953, "H00037\r"},
      {"serial, an O line first", SerialPacing, Cue(CueType::Tray, 0x0003, 0x12, 0, 220), true, 1000, 0, 955, "O012\r"},
      {"serial, queued bytes count too", SerialPacing, Cue(CueType::Altn, 0x0001, 2, 0, 220), true, 1000, 500, 453,
       "H00012\r"},
      {"serial, inactive: filler only, no lead", SerialPacing, Cue(CueType::Altn, 0x0001, 2, 0, 220), false, 1000, 0,
       960, ""},
      {"serial, blank cue: no lead", SerialPacing, Cue(CueType::Blank, 0, 0, 0, 220), true, 1000, 0, 960, ""},
      {"card, the CR first in its tick", CardPacing, Cue(CueType::Altn, 0x0001, 2, 0, 220), true, 1000, 0, 885,
       "H00012\r"},
      {"card, N then H: the N's CR first in its tick", CardPacing, Cue(CueType::Altn, 0x0001, 5, 0, 220), true, 1000, 0,
       888, "N05\r"},
      {"card, inactive: filler only, no lead", CardPacing, Cue(CueType::Altn, 0x0001, 2, 0, 220), false, 1000, 0, 900,
       ""},
      {"card, blank cue: no lead", CardPacing, Cue(CueType::Blank, 0, 0, 0, 220), true, 1000, 0, 900, ""},
      {"serial, past cue: exactly 1", SerialPacing, Cue(CueType::Altn, 0x0001, 2, 0, 180), true, 1000, 0, 1,
       "H00012\r"},
      {"card, past cue: exactly 1", CardPacing, Cue(CueType::Altn, 0x0001, 2, 0, 180), true, 1000, 0, 1, "H00012\r"},
      {"serial, one tick left: 9 less the lead", SerialPacing, Cue(CueType::Altn, 0x0001, 2, 0, 200), true, 999, 0, 2,
       "H00012\r"},
      {"card, one tick left: the lead takes it all, 1 is left", CardPacing, Cue(CueType::Altn, 0x0001, 2, 0, 200), true,
       999, 0, 1, "H00012\r"},
      {"serial, 2990 queued: the room bound", SerialPacing, Cue(CueType::Altn, 0x0001, 2, 0, 280), true, 1000, 2990, 9,
       "H00012\r"},
      {"card, 2999 queued: exactly 1", CardPacing, Cue(CueType::Altn, 0x0001, 2, 0, 280), true, 1000, 2999, 1,
       "H00012\r"},
      {"serial, far ahead: the room left", SerialPacing, Cue(CueType::Altn, 0x0001, 2, 0, 20000), true, 0, 0, 2999,
       "H00012\r"},
  };
  for (const PacedCase& c : cases) {
    std::vector<CueRecord> records{c.cue, CueRecord{}};
    // What the cue sends and does to the mirror, encoded the plain way.
    test::RecordingTransport plain;
    ControllerLink reference;
    reference.ProjectorsActive = c.active;
    reference.Transport = &plain;
    SendCue(reference, records, 1, 0);
    std::string commands;
    for (const std::string& w : plain.writes) commands += w;

    MemoryTransport t;
    t.bytes.assign(c.queued, '\0');
    ControllerLink link;
    link.ProjectorsActive = c.active;
    link.Transport = &t;
    ASSERT_EQ(SendPacedCue(link, c.rate, records, 1, 0, c.clock), PacedSend::Sent) << c.what;
    ASSERT_EQ(t.bytes.size(), c.queued + c.filler + commands.size()) << c.what;
    EXPECT_EQ(t.bytes.find_first_not_of('\0', c.queued),
              c.firstCommand.empty() ? std::string::npos : c.queued + c.filler)
        << c.what;
    EXPECT_EQ(t.bytes.substr(c.queued + c.filler), commands) << c.what;
    EXPECT_EQ(commands.substr(0, c.firstCommand.size()), c.firstCommand) << c.what;
    EXPECT_EQ(link.Mirror, reference.Mirror) << c.what << ": the mirror takes the cue once";
  }
}

TEST(PacedSend, TwoCommandsFollowTheirFillerInOrder) {
  MemoryTransport t;
  ControllerLink link;
  link.ProjectorsActive = true;
  link.Transport = &t;
  std::vector<CueRecord> records{test::Cue(CueType::Altn, 0x0001, 5, 0, 220), CueRecord{}};
  ASSERT_EQ(SendPacedCue(link, SerialPacing, records, 1, 0, 1000), PacedSend::Sent);
  EXPECT_EQ(t.bytes, std::string(956, '\0') + test::Frame("N05") + test::Frame("H00010"));
  EXPECT_EQ(link.Mirror.LampMask, 1);
}

struct LeadCase {
  const char* what;
  PacingRate rate;
  std::string bytes;
  std::size_t lead;
};

TEST(PacingLead, CountsUpToTheFirstCrAndEightSlotsMoreOnTheCard) {
  const LeadCase cases[] = {
      {"nothing sent", SerialPacing, "", 0},
      {"nothing sent, card", CardPacing, "", 0},
      {"no CR", SerialPacing, std::string("H0001", 5), 0},
      {"no CR, card", CardPacing, std::string("H0001\0\0", 7), 0},
      {"a CR alone", SerialPacing, "\r", 1},
      {"a frame", SerialPacing, test::Frame("H00012"), 7},
      {"the first of two CRs", SerialPacing, "O012\r\r", 5},
      {"a frame, card", CardPacing, test::Frame("H00012"), 15},
      {"a long line, card", CardPacing, std::string(40, 'O') + "\r", 49},
  };
  for (const LeadCase& c : cases) {
    std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(PacingLead(bytes, c.rate), c.lead) << c.what;
  }
}

TEST(PacedSend, FullQueueQueuesNothing) {
  MemoryTransport t;
  t.bytes.assign(3000, '\0');
  ControllerLink link;
  link.ProjectorsActive = true;
  link.Transport = &t;
  auto records = OneAltn(220);
  EXPECT_EQ(SendPacedCue(link, SerialPacing, records, 1, 0, 1000), PacedSend::QueueFull);
  EXPECT_EQ(t.bytes.size(), 3000u);
  EXPECT_EQ(link.Mirror.LampMask, 0) << "the cue stays due, nothing encoded";
}

TEST(PacedSend, FillerKeepsTimeWhileProjectorsInactive) {
  MemoryTransport t;
  ControllerLink link;
  link.Transport = &t;
  auto records = OneAltn(220);
  ASSERT_EQ(SendPacedCue(link, CardPacing, records, 1, 0, 1000), PacedSend::Sent);
  EXPECT_EQ(t.bytes, std::string(900, '\0'));
  EXPECT_EQ(link.Mirror.LampMask, 1) << "the mirror follows the show";
}

// The card's tick takes nine bytes off the ring at once and writes the
// non-NUL ones; whatever the queue holds and however long the command, the
// cue's first CR must be the first byte of the tick at which the counter
// reaches the cue, with the bytes before it in the tick before.
TEST(PacedSend, OnTheCardTheCrIsTheFirstByteOfTheCuesTick) {
  struct Case {
    const char* what;
    CueRecord cue;
  };
  const Case cues[] = {
      {"H line", test::Cue(CueType::Altn, 0x0001, 2, 0, 220)},
      {"N line first", test::Cue(CueType::Altn, 0x0001, 5, 0, 220)},
      {"O line first", test::Cue(CueType::Tray, 0x0003, 0x12, 0, 220)},
  };
  for (const Case& c : cues) {
    for (std::uint16_t queued = 0; queued < 30; ++queued) {
      MemoryTransport t;
      t.bytes.assign(queued, '\0');
      ControllerLink link;
      link.ProjectorsActive = true;
      link.Transport = &t;
      std::vector<CueRecord> records{c.cue, CueRecord{}};
      ASSERT_EQ(SendPacedCue(link, CardPacing, records, 1, 0, 1000), PacedSend::Sent);
      const std::size_t cr = t.bytes.find('\r');
      ASSERT_NE(cr, std::string::npos);
      // Tick j (from 1) after the clock's 1000 takes bytes [9(j-1), 9j).
      EXPECT_EQ(1000 + static_cast<std::int32_t>(cr / 9) + 1, 1100) << c.what << ", " << queued << " queued";
      EXPECT_EQ(cr % 9, 0u) << c.what << ", " << queued << " queued";
    }
  }
}

// The clock is read when the dispatch starts; a tick may come before the
// cue is written, moving the clock but, with little queued, not the queue.
// Counted from the old reading the CR would leave a whole tick late.
TEST(PacedSend, OnTheCardATickBeforeTheWriteIsCountedFromAFreshReading) {
  for (std::uint16_t queued : {0, 4, 20}) {
    MemoryTransport t;
    t.bytes.assign(queued, '\0');
    ControllerLink link;
    link.ProjectorsActive = true;
    link.Transport = &t;
    std::vector<CueRecord> records{test::Cue(CueType::Altn, 0x0001, 2, 0, 220), CueRecord{}};
    // Read at 1000; by the write the counter is at 1001 and the tick took
    // what was queued, up to its nine bytes.
    t.bytes.erase(0, std::min<std::size_t>(9, t.bytes.size()));
    ASSERT_EQ(SendPacedCue(link, CardPacing, records, 1, 0, 1000, std::nullopt, [] { return 1001; }), PacedSend::Sent);
    const std::size_t cr = t.bytes.find('\r');
    ASSERT_NE(cr, std::string::npos);
    EXPECT_EQ(1001 + static_cast<std::int32_t>(cr / 9) + 1, 1100) << queued << " queued";
    EXPECT_EQ(cr % 9, 0u) << queued << " queued";
  }
}

}  // namespace
}  // namespace lumora
