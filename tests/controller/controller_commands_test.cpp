/*
 * Checks the bytes that cues, resync, reset, release and the settings commands write, together
 * with the mirror of the controller's state they leave behind. Most tests run a call on a link
 * over a recording transport, then compare the recorded writes, in order, with texts built by
 * Frame and Line. Since a cue's command depends on lamps, snaps, pulses, relays and slides in the
 * mirror, a test either sets the mirror first or lets earlier cues build it up.
 */
#include "controller/controller_commands.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "controller/cue_span.h"
#include "controller/transmit_drain.h"
#include "tests/controller/cue_builder.h"
#include "tests/controller/recording_transport.h"

namespace lumora {

// gtest finds this function through the namespace of its argument, so it must stand outside the
// unnamed namespace below. Masks print in hex; the stream is set back to decimal before the slide
// numbers.
void PrintTo(const ControllerMirror& m, std::ostream* os) {
  *os << std::hex << "lamp " << m.LampMask << " snap " << m.SnapMask << " pulse " << m.PulseMask << " relay "
      << m.RelayMask << " estb " << m.EstbMask << std::dec << " slides";
  for (int s : m.SlideNumber) *os << ' ' << s;
}

namespace {

using test::Cue;
using test::Frame;
using test::Line;
using test::RecordingTransport;

// Each slides pair is a projector index and its slide number, index 0 being projector A, whose
// mask bit is 0x0001.
ControllerMirror Mirror(std::uint16_t lamp, std::uint16_t snap = 0, std::uint16_t pulse = 0, std::uint16_t relay = 0,
                        std::uint16_t estb = 0, std::vector<std::pair<int, int>> slides = {}) {
  return test::MakeMirror<ControllerMirror>(lamp, snap, pulse, relay, estb, std::move(slides));
}

// Shows control characters so that a failing comparison can be read.
std::string Visible(const std::string& bytes) {
  std::string out;
  int nuls = 0;
  // Writes the pending run of NULs as one count, so that the padding of a frame stays short in a
  // failure message: two NULs become <NUL*2>.
  auto flush = [&] {
    if (nuls) out += "<NUL*" + std::to_string(nuls) + ">";
    nuls = 0;
  };
  for (char c : bytes) {
    if (c == '\0') {
      ++nuls;
      continue;
    }
    flush();
    out += c == '\r' ? std::string("<CR>") : std::string(1, c);
  }
  // Padding stands at the end, where no further character would flush it; without this call it
  // would be missing from the text.
  flush();
  return out;
}

std::vector<std::string> VisibleAll(const std::vector<std::string>& writes) {
  std::vector<std::string> v;
  for (const auto& w : writes) v.push_back(Visible(w));
  return v;
}

// Code 0 means that the rate has no code of its own. Such a rate travels in an N command ahead of
// the cue's command, which then carries the digit 0: Param 5 on a DISS gives N05, then I00010. The
// pairs with code 0 include neighbours of the coded rates, such as 1, 10, 18, 199 and 201, to
// catch a range taken too wide.
TEST(RateCode, EveryListedRateAndTheFreeRest) {
  const std::vector<std::pair<int, int>> cases = {{0, 1},  {2, 2},  {4, 3},  {6, 4},   {8, 5},   {9, 5},  {16, 6},
                                                  {17, 6}, {32, 7}, {33, 7}, {200, 9}, {1, 0},   {3, 0},  {5, 0},
                                                  {10, 0}, {18, 0}, {34, 0}, {199, 0}, {201, 0}, {255, 0}};
  for (auto [param, code] : cases) {
    EXPECT_EQ(RateCode(static_cast<std::uint8_t>(param)), code) << "Param " << param;
  }
}

// Index 9 gives 10, which a K command writes as the hex digit A. Index 10 gives 0, so the digit
// order is not the index order: a PULS cue with 10 and 0 ends in the digits 01.
TEST(PulseDigit, IndexToDigit) {
  for (int i = 0; i <= 9; ++i) EXPECT_EQ(PulseDigit(static_cast<std::uint8_t>(i)), i + 1);
  EXPECT_EQ(PulseDigit(10), 0);
  EXPECT_EQ(PulseDigit(11), 0);
}

// One cue encoded on its own. writes lists the expected transport writes in order, and after is
// compared as a whole, so a change to a mask or slide that the cue should leave alone fails as
// well.
struct EncodeCase {
  const char* name;
  ControllerMirror before;
  CueRecord cue;
  std::vector<std::string> writes;
  ControllerMirror after;
};

// Lamps, snaps and relays toggle: snap 0x0001 with cue mask 0x0003 gives 0x0002, and SNAP and REL
// send that new mask, not the cue's. UNP sends only the overlap of its mask with the pulsing
// projectors, even when that is 0. HOME first sends H..7 for the selected projectors that are
// dark, then H..1 for the whole selection; its S, L and M frames come only when there is something
// to clear.
TEST(EncodeCue, EveryCueTypeWithTheMirrorBeforeAndAfter) {
  // Slides run on a ring of 81 positions, 0 to 80. BACK 3 from 1 is -2, plus 81 is 79, sent as 4F;
  // BACK 200 from 5 is -195, plus three turns of 81 is 48, sent as 30. NEXT 80 from a stored 99 is
  // 179, less two turns is 17, sent as 11. One changed projector travels as a P frame, several as
  // one O line each.
  const std::vector<EncodeCase> cases = {
      {"ALTN coded rate clears ESTB and toggles",
       Mirror(0x0001, 0, 0, 0, 0x0003),
       Cue(CueType::Altn, 0x0003, 2),
       {Frame("H00032")},
       Mirror(0x0002)},
      {"ALTN rate 0 is code 1", Mirror(0), Cue(CueType::Altn, 0x8000, 0), {Frame("H80001")}, Mirror(0x8000)},
      {"DISS free rate sends N first",
       Mirror(0),
       Cue(CueType::Diss, 0x0001, 5),
       {Frame("N05"), Frame("I00010")},
       Mirror(0x0001)},
      {"DISS 0.2 s is code 9, the lit projector advances",
       Mirror(0x0001, 0, 0, 0, 0x0001, {{0, 5}, {1, 7}}),
       Cue(CueType::Diss, 0x0003, 200),
       {Frame("I00039")},
       Mirror(0x0002, 0, 0, 0, 0, {{0, 6}, {1, 7}})},
      {"DISS advance wraps at 80",
       Mirror(0x0001, 0, 0, 0, 0, {{0, 80}}),
       Cue(CueType::Diss, 0x0001, 4),
       {Frame("I00013")},
       Mirror(0, 0, 0, 0, 0, {{0, 0}})},
      {"FADE STP sends J..00 and changes nothing",
       Mirror(0, 0, 0, 0, 0x0001),
       Cue(CueType::Fade, 0x0001, 7, 0),
       {Frame("J000100")},
       Mirror(0, 0, 0, 0, 0x0001)},
      {"FADE full level is digit A",
       Mirror(0, 0, 0, 0, 0x0002),
       Cue(CueType::Fade, 0x0002, 4, 10),
       {Frame("J00023A")},
       Mirror(0x0002)},
      {"FADE free rate",
       Mirror(0x0001),
       Cue(CueType::Fade, 0x0003, 7, 5),
       {Frame("N07"), Frame("J000305")},
       Mirror(0x0003)},
      {"PULS digits 0 and 1 for 0.05 s and 0.1 s",
       Mirror(0),
       Cue(CueType::Puls, 0x0001, 10, 0),
       {Frame("K000101")},
       Mirror(0, 0, 0x0001)},
      {"PULS 1.0 s is digit A",
       Mirror(0, 0, 0x0100),
       Cue(CueType::Puls, 0x0010, 9, 3),
       {Frame("K0010A4")},
       Mirror(0, 0, 0x0110)},
      {"UNP on projectors not pulsing sends L0000", Mirror(0), Cue(CueType::Unp, 0x0003), {Frame("L0000")}, Mirror(0)},
      {"UNP sends only the pulsing ones",
       Mirror(0, 0, 0x0003),
       Cue(CueType::Unp, 0x0006),
       {Frame("L0002")},
       Mirror(0, 0, 0x0001)},
      {"SNAP sends the new mask", Mirror(0, 0x0001), Cue(CueType::Snap, 0x0003), {Frame("S0002")}, Mirror(0, 0x0002)},
      {"REL keeps only existing relays",
       Mirror(0),
       Cue(CueType::Rel, 0x00FF),
       {Frame("M0077")},
       Mirror(0, 0, 0, 0x0077)},
      {"REL toggles", Mirror(0, 0, 0, 0x0007), Cue(CueType::Rel, 0x8003), {Frame("M0004")}, Mirror(0, 0, 0, 0x0004)},
      {"CTRL one protocol digit, two data bytes",
       Mirror(0x0001),
       Cue(CueType::Ctrl, 2, 0x41, 0xFE),
       {Frame("Y241FE")},
       Mirror(0x0001)},
      {"ESTB sends the new mask with a backslash",
       Mirror(0, 0, 0, 0, 0x0001),
       Cue(CueType::Estb, 0x8000),
       {Frame("\\8001")},
       Mirror(0, 0, 0, 0, 0x8001)},
      {"TRAY on one projector is one P frame",
       Mirror(0, 0, 0, 0, 0x0004),
       Cue(CueType::Tray, 0x0004, 12),
       {Frame("P20C")},
       Mirror(0, 0, 0, 0, 0, {{2, 12}})},
      {"TRAY on two projectors is two O lines, no P",
       Mirror(0),
       Cue(CueType::Tray, 0x000C, 12),
       {Line("O20C\r"), Line("O30C\r")},
       Mirror(0, 0, 0, 0, 0, {{2, 12}, {3, 12}})},
      {"TRAY on no projector sends nothing", Mirror(0x0001), Cue(CueType::Tray, 0, 12), {}, Mirror(0x0001)},
      {"VOLT travels as a slide value",
       Mirror(0),
       Cue(CueType::Volt, 0x0001, 99),
       {Frame("P063")},
       Mirror(0, 0, 0, 0, 0, {{0, 99}})},
      {"ZOOM travels as a slide value",
       Mirror(0),
       Cue(CueType::Zoom, 0x8000, 50),
       {Frame("PF32")},
       Mirror(0, 0, 0, 0, 0, {{15, 50}})},
      {"BACK wraps below 0",
       Mirror(0, 0, 0, 0, 0x0001, {{0, 1}}),
       Cue(CueType::Back, 0x0001, 3),
       {Frame("P04F")},
       Mirror(0, 0, 0, 0, 0, {{0, 79}})},
      {"BACK 81 is a full turn",
       Mirror(0, 0, 0, 0, 0, {{0, 7}}),
       Cue(CueType::Back, 0x0001, 81),
       {Frame("P007")},
       Mirror(0, 0, 0, 0, 0, {{0, 7}})},
      {"BACK above 81 stays on the ring",
       Mirror(0, 0, 0, 0, 0, {{0, 5}}),
       Cue(CueType::Back, 0x0001, 200),
       {Frame("P030")},
       Mirror(0, 0, 0, 0, 0, {{0, 48}})},
      {"NEXT counts from a stored VOLT value",
       Mirror(0, 0, 0, 0, 0, {{0, 99}, {1, 5}}),
       Cue(CueType::Next, 0x0003, 80),
       {Line("O011\r"), Line("O104\r")},
       Mirror(0, 0, 0, 0, 0, {{0, 17}, {1, 4}})},
      {"HOME on a dark projector still sends H..7",
       Mirror(0, 0, 0, 0, 0x0001, {{0, 9}}),
       Cue(CueType::Home, 0x0001),
       {Frame("H00017"), Frame("H00011"), Line("O0\r")},
       Mirror(0, 0, 0, 0, 0x0001)},
      {"HOME on a lit, snapped, pulsing projector with a relay",
       Mirror(0x0003, 0x0003, 0x0003, 0x0003, 0, {{0, 4}, {1, 4}}),
       Cue(CueType::Home, 0x0001),
       {Frame("H00011"), Frame("S0002"), Frame("L0001"), Line("O0\r"), Frame("M0002")},
       Mirror(0x0002, 0x0002, 0x0002, 0x0002, 0, {{1, 4}})},
      {"HOME groups the projectors by four",
       Mirror(0x0001, 0, 0, 0x8000, 0, {{0, 3}, {5, 3}, {15, 3}}),
       Cue(CueType::Home, 0xFFFF),
       {Frame("HFFFE7"), Frame("HFFFF1"), Line("O0\rO1\rO2\rO3\r"), Line("O4\rO5\rO6\rO7\r"), Line("O8\rO9\rOA\rOB\r"),
        Line("OC\rOD\rOE\rOF\r")},
       Mirror(0, 0, 0, 0x8000)},
      {"HOME on nothing sends nothing", Mirror(0x0001), Cue(CueType::Home, 0), {}, Mirror(0x0001)},
      {"blank sends nothing", Mirror(0x0001), Cue(CueType::Blank, 0xFFFF, 5, 5), {}, Mirror(0x0001)},
      {"type 16 sends nothing", Mirror(0x0001), Cue(static_cast<CueType>(16), 0xFFFF, 5, 5), {}, Mirror(0x0001)},
  };
  for (const auto& c : cases) {
    // A new link for each case keeps the mirror of one case out of the next.
    test::RecordedLink f;
    f.link.Mirror = c.before;
    EncodeCue(f.link, c.cue);
    // This comparison is for the reader of a failure. The raw one after it decides, since Visible
    // would show a real CR and the literal text <CR> alike.
    EXPECT_EQ(VisibleAll(f.transport.writes), VisibleAll(c.writes)) << c.name;
    EXPECT_EQ(f.transport.writes, c.writes) << c.name;
    EXPECT_EQ(f.link.Mirror, c.after) << c.name;
  }
}

// One show stepped through cue by cue: each cue's commands depend on what
// the cues before it left in the mirror (lamps for HOME and DISS, pulses for
// UNP, snaps and relays for their toggles, slides for BACK and NEXT).
TEST(SendCue, AShowSteppedThroughCarriesTheMirror) {
  struct Step {
    CueRecord cue;
    std::vector<std::string> writes;
  };
  // Slides of A: DISS finds it lit and moves it from 0 to 1, TRAY sets it to 80, NEXT 1 wraps it
  // to 0, sent as P000. E goes to 80 as well, and BACK 81 is a full turn, so P450 sends the same
  // 80 again. HOME then writes one O line for each group of four that holds a selected projector:
  // A, then E and F, then M.
  const std::vector<Step> steps = {
      {Cue(CueType::Altn, 0x0001, 3), {Frame("N03"), Frame("H00010")}},
      {Cue(CueType::Diss, 0x0003, 9), {Frame("I00035")}},  // A lit: goes dark, to slide 1
      {Cue(CueType::Fade, 0x0002, 1, 3), {Frame("N01"), Frame("J000203")}},
      {Cue(CueType::Puls, 0x0004, 9, 10), {Frame("K0004A0")}},
      {Cue(CueType::Unp, 0x0006), {Frame("L0004")}},
      {Cue(CueType::Snap, 0x0001), {Frame("S0001")}},
      {Cue(CueType::Snap, 0x0002), {Frame("S0003")}},
      {Cue(CueType::Rel, 0x8001), {Frame("M0001")}},
      {Cue(CueType::Ctrl, 3, 0x0C, 0x20), {Frame("Y30C20")}},
      {Cue(CueType::Estb, 0x0003), {Frame("\\0003")}},
      {Cue(CueType::Tray, 0x0013, 80), {Line("O050\r"), Line("O150\r"), Line("O450\r")}},
      {Cue(CueType::Back, 0x0010, 81), {Frame("P450")}},
      {Cue(CueType::Next, 0x0001, 1), {Frame("P000")}},
      {Cue(CueType::Fade, 0x0002, 5, 0), {Frame("J000200")}},  // STP: no N
      {Cue(CueType::Home, 0x1031),
       {Frame("H10317"), Frame("H10311"), Frame("S0002"), Line("O0\r"), Line("O4\rO5\r"), Line("OC\r"),
        Frame("M0000")}},
  };
  std::vector<CueRecord> show;
  for (const auto& s : steps) show.push_back(s.cue);
  const auto count = static_cast<std::uint16_t>(show.size());
  // One link serves the whole loop, unlike in the table test above, because the mirror has to
  // carry over from cue to cue.
  test::RecordedLink f;
  for (std::uint16_t n = 0; n < count; ++n) {
    // Drops only the recorded bytes of the cue before; the mirror stays.
    f.transport.writes.clear();
    SendCue(f.link, show, count, n);
    EXPECT_EQ(VisibleAll(f.transport.writes), VisibleAll(steps[n].writes)) << "cue " << n;
  }
  // B was lit by DISS and snapped by the second SNAP, and HOME does not select it, so it keeps
  // both and its slide 80. A lost its lamp to DISS and its snap and relay to HOME.
  EXPECT_EQ(f.link.Mirror, Mirror(0x0002, 0x0002, 0, 0, 0, {{1, 80}}));

  // A resync to the end finds every slide where the mirror has it and sets
  // the relays as the cues toggled them, P's relay included.
  f.transport.writes.clear();
  // Index count replays the whole show. The live REL cue dropped bit 0x8000 from its mask, but the
  // replay keeps it; HOME clears only relay A, which leaves 0x8000 for the M frame.
  ResyncController(f.link, show, count, count);
  std::vector<std::string> expected;
  for (char p : std::string("0123456789ABCDEF")) {
    expected.push_back(Line(std::string("O") + p + (p == '1' ? "50" : "00")));
  }
  // After the sixteen slides come the lamp, snap and relay masks, then L for the full mask, then
  // the ESTB mask, in this fixed order.
  for (const char* t : {"R0002", "S0002", "M8000", "LFFFF", "\\0000"}) expected.push_back(Frame(t));
  EXPECT_EQ(VisibleAll(f.transport.writes), VisibleAll(expected));
  EXPECT_EQ(f.link.Mirror, Mirror(0x0002, 0x0002, 0, 0x8000, 0, {{1, 80}}));
}

TEST(EncodeCue, FramesAreFortyNineBytes) {
  test::RecordedLink f;
  EncodeCue(f.link, Cue(CueType::Diss, 0x0001, 5));
  ASSERT_EQ(f.transport.writes.size(), 2u);
  for (const auto& w : f.transport.writes) EXPECT_EQ(w.size(), CommandFrameSize);
  // A text longer than a frame holds is cut so that the frame stays whole.
  f.transport.writes.clear();
  // 47 of the 60 characters remain, which leaves two of the frame's 49 bytes for its end.
  SendCommand(f.link, std::string(60, 'A'));
  ASSERT_EQ(f.transport.writes.size(), 1u);
  EXPECT_EQ(f.transport.writes[0], Frame(std::string(47, 'A')));
}

// ProjectorsActive is left at its default here, so the transport is attached but must receive
// nothing from the cues or from the direct sends, the resync and the settings commands.
TEST(ProjectorsInactive, NothingLeavesYetTheMirrorFollows) {
  RecordingTransport transport;
  ControllerLink link;
  link.Transport = &transport;
  const std::vector<CueRecord> show = {Cue(CueType::Tray, 0x0003, 10), Cue(CueType::Altn, 0x0001),
                                       Cue(CueType::Rel, 0x0001), Cue(CueType::Home, 0x0002)};
  for (std::uint16_t i = 0; i < show.size(); ++i) SendCue(link, show, 4, i);
  // TRAY puts A and B at 10, ALTN lights A, REL sets relay A, and HOME takes B back to slide 0.
  EXPECT_EQ(link.Mirror, Mirror(0x0001, 0, 0, 0x0001, 0, {{0, 10}}));
  SendCommand(link, "R0000");
  SendLine(link, "O000");
  ResyncController(link, show, 4, 2);
  SendTimecodeStart(link, 100);
  SendMemoryRequest(link, 0xFFFC);
  EXPECT_TRUE(transport.writes.empty());
  // The resync to cue 2 replays only TRAY and ALTN: the relay is off again and B is back at 10.
  EXPECT_EQ(link.Mirror, Mirror(0x0001, 0, 0, 0, 0, {{0, 10}, {1, 10}}));
}

// The link is active but has no transport. Encoding must not touch the missing transport, yet the
// lamp still has to reach the mirror.
TEST(EncodeCue, NoTransportWritesNowhere) {
  ControllerLink link;
  link.ProjectorsActive = true;
  EncodeCue(link, Cue(CueType::Altn, 0x0001, 2));
  EXPECT_EQ(link.Mirror.LampMask, 0x0001);
}

// Two limits apply: the index may not exceed the cue count, and it must lie within the records
// passed in.
TEST(SendCue, OnlyCuesAndTheEntryRow) {
  test::RecordedLink f;
  std::vector<CueRecord> records = {Cue(CueType::Snap, 0x0001), Cue(CueType::Snap, 0x0002)};
  SendCue(f.link, records, 1, 0);
  EXPECT_EQ(f.transport.writes, std::vector<std::string>{Frame("S0001")});
  // Record 1 is the entry row of a one-cue show: sent like a cue.
  SendCue(f.link, records, 1, 1);
  // Beyond the entry row, and beyond the records given, nothing.
  SendCue(f.link, records, 1, 2);
  // Index 3 is within a count of 5, but only two records exist; without the second limit this
  // would read past the end.
  SendCue(f.link, records, 5, 3);
  EXPECT_EQ(f.transport.writes, (std::vector<std::string>{Frame("S0001"), Frame("S0003")}));
}

// The span holds the two committed cues and the blank entry row behind them, hence size 3. The
// loop runs one index further: 2 is the blank row and 3 lies behind the records, so neither
// writes.
TEST(SendCue, FromTheCueTable) {
  CueTable table;
  table.EntryRow() = Cue(CueType::Snap, 0x0001, 0, 0, 10);
  table.CommitEntryRow();
  table.EntryRow() = Cue(CueType::Snap, 0x0002, 0, 0, 20);
  table.CommitEntryRow();
  ASSERT_EQ(CueSpan(table).size(), 3u);
  test::RecordedLink f;
  for (std::uint16_t n = 0; n <= 3; ++n) SendCue(f.link, CueSpan(table), table.CueCount(), n);
  EXPECT_EQ(f.transport.writes, (std::vector<std::string>{Frame("S0001"), Frame("S0003")}));
}

// Even with nothing to replay and a mirror already at zero, the complete state goes out: a slide
// for each of the sixteen projectors, then the five masks. A resync does not skip values that seem
// unchanged.
TEST(ResyncController, ToCueZeroFromAZeroMirror) {
  test::RecordedLink f;
  ResyncController(f.link, {}, 0, 0);
  std::vector<std::string> expected;
  for (char p : std::string("0123456789ABCDEF")) expected.push_back(Line(std::string("O") + p + "00"));
  for (const char* t : {"R0000", "S0000", "M0000", "LFFFF", "\\0000"}) expected.push_back(Frame(t));
  EXPECT_EQ(VisibleAll(f.transport.writes), VisibleAll(expected));
  EXPECT_EQ(f.link.Mirror, ControllerMirror{});
}

TEST(ResyncController, ReplaysTheShowAndSendsChangedSlidesAsP) {
  // The lamps left at the end are C and D from ALTN and F from its fade, 0x000C and 0x0020, which
  // make the 002C of the R frame. J goes back 2 from 0 and wraps to 79, sent as 4F; K's 42 is 2A.
  const std::vector<CueRecord> show = {
      Cue(CueType::Tray, 0x0001, 5),     // A at 5
      Cue(CueType::Diss, 0x0001, 4),     // A lit, stays at 5
      Cue(CueType::Diss, 0x0001, 4),     // A dark, advances to 6
      Cue(CueType::Rel, 0x8001),         // relays A and P: the replay keeps P
      Cue(CueType::Snap, 0x0002),        // B snapped
      Cue(CueType::Estb, 0x0004),        // C in ESTB ...
      Cue(CueType::Altn, 0x000C, 2),     // ... which ALTN ends; C and D lit
      Cue(CueType::Fade, 0x0010, 2, 0),  // a stopped fade lights nothing
      Cue(CueType::Fade, 0x0020, 2, 5),  // F lit by a fade
      Cue(CueType::Puls, 0x0040, 1, 1),  // pulses are not replayed
      Cue(CueType::Estb, 0x0100),        // I in ESTB ...
      Cue(CueType::Next, 0x0100, 3),     // ... NEXT leaves it; I at 3
      Cue(CueType::Back, 0x0200, 2),     // J at 79
      Cue(CueType::Estb, 0x0400),        // K in ESTB ...
      Cue(CueType::Volt, 0x0400, 42),    // ... VOLT ends it; K at 42
      Cue(CueType::Altn, 0x0800, 2),     // L lit ...
      Cue(CueType::Snap, 0x0800),        // ... and snapped, relay L ...
      Cue(CueType::Rel, 0x0800),        Cue(CueType::Tray, 0x0800, 9),
      Cue(CueType::Home, 0x0800),     // ... HOME clears all of L
      Cue(CueType::Tray, 0x1000, 1),  // not replayed: it is cue n itself
  };
  test::RecordedLink f;
  // Full masks beforehand prove that the replay starts from zero and not from the mirror. The old
  // slides matter only for the choice of command: A is at 6 before and after, so it gets O006,
  // while B goes from 3 to 0 and gets P100.
  f.link.Mirror = Mirror(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, {{0, 6}, {1, 3}});
  // Index 20 replays cues 0 to 19; the last TRAY, cue 20, would otherwise put M at slide 1.
  ResyncController(f.link, show, static_cast<std::uint16_t>(show.size()), 20);
  std::vector<std::string> expected = {
      Line("O006"), Frame("P100"), Line("O200"),   Line("O300"),   Line("O400"),   Line("O500"),   Line("O600"),
      Line("O700"), Frame("P803"), Frame("P94F"),  Frame("PA2A"),  Line("OB00"),   Line("OC00"),   Line("OD00"),
      Line("OE00"), Line("OF00"),  Frame("R002C"), Frame("S0002"), Frame("M8001"), Frame("LFFFF"), Frame("\\0100")};
  EXPECT_EQ(VisibleAll(f.transport.writes), VisibleAll(expected));
  EXPECT_EQ(f.link.Mirror, Mirror(0x002C, 0x0002, 0, 0x8001, 0x0100, {{0, 6}, {8, 3}, {9, 79}, {10, 42}}));
}

TEST(ResyncController, IndexBeyondTheShowReplaysEveryCue) {
  // The third record is the entry row, typed into but not yet a cue.
  const std::vector<CueRecord> show = {Cue(CueType::Altn, 0x0001, 2), Cue(CueType::Altn, 0x0002, 2),
                                       Cue(CueType::Altn, 0x0004, 2)};
  test::RecordedLink a, b, c;
  ResyncController(a.link, show, 2, 2);
  ResyncController(b.link, show, 2, 60000);
  ResyncController(c.link, show, 2, 3);
  EXPECT_EQ(a.transport.writes, b.transport.writes);
  EXPECT_EQ(a.transport.writes, c.transport.writes);
  // Replaying the entry row too would give 0x0007. Equal writes alone would not show that, as the
  // three resyncs could share the mistake.
  EXPECT_EQ(a.link.Mirror.LampMask, 0x0003);
}

// The first digit of the G command is the mode argument plus 4, so 2 gives 6, followed by 0x3C in
// two hex digits. The order matters: a flush after the G frame would drop the reset itself.
TEST(ResetController, FlushesThenGAndTenEmptyFramesAndClearsTheMasks) {
  test::RecordedLink f;
  SendCommand(f.link, "H00011");  // still queued: the reset drops it
  f.link.Mirror = Mirror(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, {{3, 33}});
  ResetController(f.link, 2, 0x3C);
  EXPECT_EQ(f.transport.flushes, 1);
  std::vector<std::string> expected = {Frame("G63C")};
  for (int i = 0; i < 10; ++i) expected.push_back(Frame(std::string(1, '\0')));
  EXPECT_EQ(f.transport.writes, expected);
  // Only the masks are cleared; the slide numbers survive a reset, here D at 33.
  EXPECT_EQ(f.link.Mirror, Mirror(0, 0, 0, 0, 0, {{3, 33}}));
}

// Stands in for the wait on the transmit queue: it returns a preset result and notes the limit.
// The journal is shared with the transport so that the order of wait and write can be checked.
struct FakeDrain : TransmitDrain {
  bool drains = true;
  int calls = 0;
  int limit = 0;
  std::vector<std::string>* journal = nullptr;
  bool WaitTransmitEmpty(int limit_ms) override {
    ++calls;
    limit = limit_ms;
    if (journal) journal->push_back("drain");
    return drains;
  }
};

// The link is never made active, yet the release is written. A wait that fails only changes the
// return value; the bytes go out and the masks are cleared in both rounds.
TEST(ReleaseController, WaitsThenWritesQAndNulsEvenWhenInactive) {
  for (bool drains : {true, false}) {
    RecordingTransport transport;
    std::vector<std::string> journal;
    transport.journal = &journal;
    ControllerLink link;
    link.Transport = &transport;
    link.Mirror = Mirror(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, {{0, 12}});
    FakeDrain drain;
    drain.drains = drains;
    drain.journal = &journal;
    EXPECT_EQ(ReleaseController(link, drain), drains);
    EXPECT_GT(drain.limit, 0);
    std::string expected = "Q\r";
    // Q and CR are followed by 478 NULs, and the whole block must arrive as a single write.
    expected.resize(480, '\0');
    EXPECT_EQ(transport.writes, std::vector<std::string>{expected});
    // Writing before the wait would give the same bytes and the same mirror, so only the journal
    // can tell the two orders apart.
    EXPECT_EQ(journal, (std::vector<std::string>{"drain", "write"}));
    EXPECT_EQ(link.Mirror, Mirror(0, 0, 0, 0, 0, {{0, 12}}));
  }
}

// The setup commands add 4 to their first argument: 0 gives G4 and 1 gives G5, with 60 following
// as 3C. A start time takes six hex digits, 1728000 being 1A5E00, while stop sends five F digits,
// so the two differ in length. Memory requests are lines, not frames.
TEST(SettingsCommands, TimecodeAndMemoryCommands) {
  struct Case {
    // A plain function pointer is enough, since the lambdas capture nothing; each one fixes the
    // arguments of its call.
    void (*send)(ControllerLink&);
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {[](ControllerLink& l) { SendTimecodeSetup(l, 0, 0); }, Frame("G400")},
      {[](ControllerLink& l) { SendTimecodeSetup(l, 1, 60); }, Frame("G53C")},
      {[](ControllerLink& l) { SendTimecodeOptions(l, 2, 10); }, Frame("[20A")},
      {[](ControllerLink& l) { SendTimecodeStart(l, 1728000); }, Frame("T1A5E00")},
      {[](ControllerLink& l) { SendTimecodeStart(l, 0); }, Frame("T000000")},
      {[](ControllerLink& l) { SendTimecodeStop(l); }, Frame("TFFFFF")},
      {[](ControllerLink& l) { SendMemoryRequest(l, 0xFFFC); }, Line("XFFFC")},
      {[](ControllerLink& l) { SendMemoryRequest(l, 0x3939); }, Line("X3939")},
  };
  for (const auto& c : cases) {
    test::RecordedLink f;
    c.send(f.link);
    EXPECT_EQ(f.transport.writes, std::vector<std::string>{c.bytes}) << Visible(c.bytes);
  }
}

}  // namespace
}  // namespace lumora
