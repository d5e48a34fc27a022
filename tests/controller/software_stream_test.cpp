/*
 * Runs the software path's three entry points against a controller that keeps command texts and a
 * wave output that keeps start indices. SoftwareEncodeCue is checked on single cues, where a
 * mirror goes in and the commands and the changed mirror come out, and on a whole show, where one
 * stream carries its mirror from cue to cue. PreSendFreeRate shares that stream: called after a
 * cue with the next index, it puts out the free rate and remembers it in LastFreeRate.
 * StartSoftwarePlay brings controller and mirror to a model's state before it starts the wave.
 */
#include "controller/software_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/controller/cue_builder.h"

namespace lumora {
namespace {

using test::Cue;

// Keeps one string per call, so a comparison also checks the order of commands and where one ends.
// The text is copied, so the caller's buffer may be reused afterwards.
struct RecordingController : SoftwareController {
  std::vector<std::string> commands;
  void Command(const char* text) override { commands.emplace_back(text); }
};

// A start switches playing on and nothing here switches it off again, so a second start with the
// same object meets a playing wave.
struct FakeWave : WaveOutputControl {
  bool playing = false;
  std::vector<std::uint16_t> starts;
  bool WavePlaying() override { return playing; }
  void StartWaveOutput(std::uint16_t index) override {
    starts.push_back(index);
    playing = true;
  }
};

// The slides are pairs of projector index and slide number. A projector left out stands at slide
// 0: in the DISS case projector 0 moves from 80 to 0 and is then missing from the expected list.
SoftwareMirror Mirror(std::uint16_t lamp, std::uint16_t snap = 0, std::uint16_t pulse = 0, std::uint16_t relay = 0,
                      std::uint16_t estb = 0, std::vector<std::pair<int, int>> slides = {}) {
  return test::MakeMirror<SoftwareMirror>(lamp, snap, pulse, relay, estb, std::move(slides));
}

// The mirror before matters as much as the cue, since several commands carry the state that
// results and not the cue's target.
struct Case {
  const char* name;
  SoftwareMirror before;
  CueRecord cue;
  std::vector<std::string> commands;
  SoftwareMirror after;
};

TEST(SoftwareEncodeCue, EveryCueTypeWithTheMirrorBeforeAndAfter) {
  // ALTN on 0x0003 with lamps 0x0001 swaps the two lamps, giving 0x0002. BACK by 200 from slide 5
  // is -195, which on the ring of 81 is 48, hex 30. FADE writes its rate digit and then the level,
  // so 32 and 10 give 7A; PULS writes the level first, so 10 and 0 give 01. HOME names in H the
  // target projectors that were dark, in L the whole target, and in R, S, M and the backslash
  // command what stays on outside the target. It sends no P, even for one projector.
  const std::vector<Case> cases = {
      {"ALTN free rate: digit 0 and no N, ESTB untouched",
       Mirror(0x0001, 0, 0, 0, 0x0002),
       Cue(CueType::Altn, 0x0003, 5),
       {"H00030"},
       Mirror(0x0002, 0, 0, 0, 0x0002)},
      {"DISS 0.2 s, the lit projector advances",
       Mirror(0x0001, 0, 0, 0, 0, {{0, 80}, {1, 3}}),
       Cue(CueType::Diss, 0x0003, 200),
       {"I00039"},
       Mirror(0x0002, 0, 0, 0, 0, {{1, 3}})},
      {"FADE STP lights the lamps all the same",
       Mirror(0, 0, 0, 0, 0x0001),
       Cue(CueType::Fade, 0x0001, 2, 0),
       {"J000120"},
       Mirror(0x0001, 0, 0, 0, 0x0001)},
      {"FADE full level", Mirror(0), Cue(CueType::Fade, 0x0001, 32, 10), {"J00017A"}, Mirror(0x0001)},
      {"PULS", Mirror(0), Cue(CueType::Puls, 0x0001, 10, 0), {"K000101"}, Mirror(0, 0, 0x0001)},
      {"UNP sends the whole target", Mirror(0, 0, 0x0101), Cue(CueType::Unp, 0x0003), {"L0003"}, Mirror(0, 0, 0x0100)},
      {"SNAP", Mirror(0, 0x0001), Cue(CueType::Snap, 0x0002), {"S0003"}, Mirror(0, 0x0003)},
      {"REL without the relay letter mask", Mirror(0), Cue(CueType::Rel, 0x00FF), {"M00FF"}, Mirror(0, 0, 0, 0x00FF)},
      {"CTRL", Mirror(0), Cue(CueType::Ctrl, 3, 0x41, 0xFE), {"Y341FE"}, Mirror(0)},
      {"ESTB", Mirror(0, 0, 0, 0, 0x0001), Cue(CueType::Estb, 0x8001), {"\\8000"}, Mirror(0, 0, 0, 0, 0x8000)},
      {"TRAY on one projector: O, then P",
       Mirror(0, 0, 0, 0, 0x0002),
       Cue(CueType::Tray, 0x0002, 12),
       {"O10C", "P10C"},
       Mirror(0, 0, 0, 0, 0x0002, {{1, 12}})},
      {"TRAY on two projectors: O only",
       Mirror(0),
       Cue(CueType::Tray, 0x0006, 12),
       {"O10C", "O20C"},
       Mirror(0, 0, 0, 0, 0, {{1, 12}, {2, 12}})},
      {"TRAY on none sends nothing", Mirror(0), Cue(CueType::Tray, 0, 12), {}, Mirror(0)},
      {"VOLT", Mirror(0), Cue(CueType::Volt, 0x8000, 99), {"OF63", "PF63"}, Mirror(0, 0, 0, 0, 0, {{15, 99}})},
      {"ZOOM", Mirror(0), Cue(CueType::Zoom, 0x0001, 10), {"O00A", "P00A"}, Mirror(0, 0, 0, 0, 0, {{0, 10}})},
      {"BACK above 81 stays on the ring",
       Mirror(0, 0, 0, 0, 0, {{0, 5}}),
       Cue(CueType::Back, 0x0001, 200),
       {"O030", "P030"},
       Mirror(0, 0, 0, 0, 0, {{0, 48}})},
      {"NEXT wraps",
       Mirror(0, 0, 0, 0, 0, {{0, 79}, {1, 1}}),
       Cue(CueType::Next, 0x0003, 2),
       {"O000", "O103"},
       Mirror(0, 0, 0, 0, 0, {{1, 3}})},
      {"HOME on a lit projector",
       Mirror(0x0003, 0x0003, 0x0003, 0x0003, 0x0003, {{0, 9}, {1, 9}}),
       Cue(CueType::Home, 0x0001),
       {"O000", "H0000", "R0002", "S0002", "M0002", "L0001", "\\0002"},
       Mirror(0x0002, 0x0002, 0x0002, 0x0002, 0x0002, {{1, 9}})},
      {"HOME on dark projectors",
       Mirror(0x0001),
       Cue(CueType::Home, 0x0006),
       {"O100", "O200", "H0006", "R0001", "S0000", "M0000", "L0006", "\\0000"},
       Mirror(0x0001)},
      {"HOME on nothing still sends every step",
       Mirror(0x0001),
       Cue(CueType::Home, 0),
       {"H0000", "R0001", "S0000", "M0000", "L0000", "\\0000"},
       Mirror(0x0001)},
      {"blank", Mirror(0x0001), Cue(CueType::Blank, 0xFFFF), {}, Mirror(0x0001)},
      {"type 16", Mirror(0x0001), Cue(static_cast<CueType>(16), 0xFFFF), {}, Mirror(0x0001)},
  };
  for (const auto& c : cases) {
    // A new stream for each case keeps the mirror and the remembered free rate of one case out of
    // the next.
    SoftwareStream stream;
    stream.Mirror = c.before;
    RecordingController controller;
    const std::vector<CueRecord> show = {c.cue};
    SoftwareEncodeCue(stream, controller, show, 1, 0);
    EXPECT_EQ(controller.commands, c.commands) << c.name;
    EXPECT_TRUE(stream.Mirror == c.after) << c.name;
  }
}

TEST(SoftwareEncodeCue, OnlyIndicesOfCues) {
  SoftwareStream stream;
  RecordingController controller;
  const std::vector<CueRecord> show = {Cue(CueType::Snap, 0x0001), Cue(CueType::Snap, 0x0002)};
  // With a count of 1, index 1 is refused although the vector holds a second record: the count is
  // the limit, not the vector's size.
  for (int k : {-1, 1, 2}) SoftwareEncodeCue(stream, controller, show, 1, k);
  // The other way round, index 2 is below the count of 5 but past the two records, so the vector's
  // size has to limit it as well.
  SoftwareEncodeCue(stream, controller, show, 5, 2);
  EXPECT_TRUE(controller.commands.empty());
  EXPECT_EQ(stream.Mirror.SnapMask, 0);
}

// The wave buffer handler: one cue per buffer, then the rate of the next.
TEST(PreSendFreeRate, TheFreeRateGoesOutOneCueAheadAndOnlyWhenItChanges) {
  const std::vector<CueRecord> show = {
      Cue(CueType::Tray, 0x0001, 5),     // not a rate cue
      Cue(CueType::Diss, 0x0001, 5),     // free rate 5: N05 goes out after cue 0
      Cue(CueType::Diss, 0x0001, 5),     // same rate: no N
      Cue(CueType::Altn, 0x0001, 200),   // coded rate: no N
      Cue(CueType::Fade, 0x0001, 7, 0),  // free rate 7, also for STP
      Cue(CueType::Altn, 0x0001, 5),     // back to 5
      Cue(CueType::Snap, 0x0001, 9),     // no rate
  };
  SoftwareStream stream;
  RecordingController controller;
  std::vector<std::vector<std::string>> buffers;
  // The call with -1 must not use up the first rate: N05 is still expected after cue 0.
  PreSendFreeRate(stream, controller, show, 7, -1);
  for (int k = 0; k < 7; ++k) {
    // Cleared before the cue is encoded, so that an N lands in the buffer of the cue before the
    // one that needs it.
    controller.commands.clear();
    SoftwareEncodeCue(stream, controller, show, 7, k);
    PreSendFreeRate(stream, controller, show, 7, k + 1);
    buffers.push_back(controller.commands);
  }
  // A free rate shows in the cue's own command as digit 0, so the number has to travel ahead in N.
  // The coded rate 200 is digit 9 and needs none. After the last cue the index equals the count
  // and nothing is added.
  const std::vector<std::vector<std::string>> expected = {
      {"O005", "P005", "N05"}, {"I00010"}, {"I00010"}, {"H00019", "N07"}, {"J000100", "N05"}, {"H00010"}, {"S0001"}};
  EXPECT_EQ(buffers, expected);
  EXPECT_EQ(stream.LastFreeRate, 5);
}

// One show through the buffer handler's calls: each cue, then the free rate
// of the next one. The mirror carries from cue to cue, and nothing but ESTB
// and HOME touches the ESTB state.
TEST(SoftwareEncodeCue, AShowSteppedThroughCarriesTheMirror) {
  struct Step {
    CueRecord cue;
    std::vector<std::string> commands;  // the cue's own, then the next cue's N
  };
  // Tray positions go round the ring: BACK by 81 leaves projector 4 at 80, hex 50, and NEXT by 1
  // takes projector 0 from 80 to 0. At HOME the lamps stand at 0x0002, so all of 0x1031 is dark
  // and appears in H.
  const std::vector<Step> steps = {
      {Cue(CueType::Altn, 0x0001, 3), {"H00010"}},
      {Cue(CueType::Diss, 0x0003, 9), {"I00035", "N01"}},  // A lit: goes dark, to slide 1
      {Cue(CueType::Fade, 0x0002, 1, 3), {"J000203"}},
      {Cue(CueType::Puls, 0x0004, 9, 10), {"K0004A0"}},
      {Cue(CueType::Unp, 0x0006), {"L0006"}},
      {Cue(CueType::Snap, 0x0001), {"S0001"}},
      {Cue(CueType::Snap, 0x0002), {"S0003"}},
      {Cue(CueType::Rel, 0x8001), {"M8001"}},
      {Cue(CueType::Ctrl, 3, 0x0C, 0x20), {"Y30C20"}},
      {Cue(CueType::Estb, 0x0003), {"\\0003"}},
      {Cue(CueType::Tray, 0x0013, 80), {"O050", "O150", "O450"}},
      {Cue(CueType::Back, 0x0010, 81), {"O450", "P450"}},
      {Cue(CueType::Next, 0x0001, 1), {"O000", "P000", "N05"}},
      {Cue(CueType::Fade, 0x0002, 5, 0), {"J000200"}},
      {Cue(CueType::Home, 0x1031),
       {"O000", "O400", "O500", "OC00", "H1031", "R0002", "S0002", "M8000", "L1031", "\\0002"}},
  };
  std::vector<CueRecord> show;
  for (const auto& s : steps) show.push_back(s.cue);
  const auto count = static_cast<std::uint16_t>(show.size());
  SoftwareStream stream;
  RecordingController controller;
  // The first index given to PreSendFreeRate is 1, so the free rate 3 of cue 0 gets no N and its
  // buffer holds H00010 alone.
  for (int k = 0; k < count; ++k) {
    controller.commands.clear();
    SoftwareEncodeCue(stream, controller, show, count, k);
    PreSendFreeRate(stream, controller, show, count, k + 1);
    EXPECT_EQ(controller.commands, steps[static_cast<std::size_t>(k)].commands) << "cue " << k;
  }
  // HOME took its projectors out of the snap, relay and ESTB masks: 0x0003 became 0x0002 and
  // 0x8001 became 0x8000. Projector 1 was not in its target and keeps slide 80.
  EXPECT_TRUE(stream.Mirror == Mirror(0x0002, 0x0002, 0, 0x8000, 0x0002, {{1, 80}}));
  EXPECT_EQ(stream.LastFreeRate, 5);
}

TEST(StartSoftwarePlay, SendsTheModelStateSetsTheMirrorAndStartsTheWave) {
  ProjectorModel model;
  model.LampMask = 0x0003;
  model.SnapMask = 0x0001;
  model.PulseMask = 0x0004;
  model.RelayMask = 0x8001;
  model.EstbMask = 0x0010;
  model.SlideNumber[0] = 12;
  model.SlideNumber[15] = 80;
  SoftwareStream stream;
  // A rate already remembered, to show that the start leaves it as it is.
  stream.LastFreeRate = 7;
  // Differs from the model's pulse mask on purpose: the start takes over neither value, but sends
  // LFFFF and leaves the mirror's mask at 0.
  stream.Mirror.PulseMask = 0x00FF;
  RecordingController controller;
  FakeWave wave;
  StartSoftwarePlay(stream, controller, model, wave, 4);

  // The trays come first, projectors 0 to F in order with one O each, slide 12 as 0C and 80 as 50.
  // The masks follow as R, S, L, M and the backslash command.
  std::vector<std::string> expected = {"O00C"};
  for (char p : std::string("123456789ABCDE")) expected.push_back(std::string("O") + p + "00");
  for (const char* c : {"OF50", "R0003", "S0001", "LFFFF", "M8001", "\\0010"}) expected.push_back(c);
  EXPECT_EQ(controller.commands, expected);
  EXPECT_TRUE(stream.Mirror == Mirror(0x0003, 0x0001, 0, 0x8001, 0x0010, {{0, 12}, {15, 80}}));
  // The cue index handed over becomes both the stream's next wave cue and the index the wave
  // starts with.
  EXPECT_EQ(stream.NextWaveCue, 4);
  EXPECT_EQ(stream.LastFreeRate, 7);
  EXPECT_EQ(wave.starts, std::vector<std::uint16_t>{4});

  // A later SNAP counts from the snap state the start sent.
  controller.commands.clear();
  const std::vector<CueRecord> show = {Cue(CueType::Snap, 0x0002)};
  SoftwareEncodeCue(stream, controller, show, 1, 0);
  EXPECT_EQ(controller.commands, std::vector<std::string>{"S0003"});

  // While the wave plays, a second start does nothing.
  controller.commands.clear();
  // Index 9 differs from the first start's 4, so a start that went through would show in
  // NextWaveCue.
  StartSoftwarePlay(stream, controller, model, wave, 9);
  EXPECT_TRUE(controller.commands.empty());
  EXPECT_EQ(stream.NextWaveCue, 4);
  EXPECT_EQ(wave.starts.size(), 1u);
}

}  // namespace
}  // namespace lumora
