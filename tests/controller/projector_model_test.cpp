/*
 * Checks the two ways in which the projector model follows a show: ApplyCue changes it live, cue
 * by cue, and ReplayTo builds the state just before a given cue afresh. The tables compare whole
 * models, so a field that a cue should leave alone is checked along with those it changes. The two
 * ways differ in fade rates, stopped fades, slide-change marks and the end of ESTB, and one show
 * run through both brings out part of this. A fake clock records when HOME sets the time.
 */
#include "controller/projector_model.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "show/show_time.h"
#include "tests/controller/cue_builder.h"

namespace lumora {

// gtest finds PrintTo through the namespace of its argument, so it has to stand in lumora itself
// and not in the unnamed namespace below.
void PrintTo(const ProjectorModel& m, std::ostream* os) {
  *os << std::hex << "lamp " << m.LampMask << " snap " << m.SnapMask << " pulse " << m.PulseMask << " relay "
      << m.RelayMask << " estb " << m.EstbMask << " changing " << m.ChangingMask << std::dec;
  for (int p = 0; p < ProjectorCount; ++p) {
    // A projector whose four fields are zero is left out of the message, so a gap in the letters
    // means zeros.
    if (m.SlideNumber[p] || m.LampTarget[p] || m.FadeRate[p] || m.SavedRate[p]) {
      *os << " | " << char('A' + p) << ": slide " << int(m.SlideNumber[p]) << " target " << m.LampTarget[p] << " rate "
          << m.FadeRate[p] << " saved " << m.SavedRate[p];
    }
  }
}

namespace {

using test::Cue;

struct FakeClock : ShowClock {
  std::int32_t counter = 0;
  std::uint8_t source = 0;
  // Keeps the calls, so a test can tell a clock set to 0 from one not touched, which counter alone
  // would not show when it is 0 already.
  std::vector<std::int32_t> set_calls;
  std::int32_t ReadCounter() override { return counter; }
  void SetClock(std::int32_t t) override {
    set_calls.push_back(t);
    counter = static_cast<std::int32_t>(CounterOfShowTime(t));
  }
  std::uint8_t CurrentClockSource() override { return source; }
};

// One projector's lamp fields, for building models in the tables.
struct Lamp {
  int p;
  std::int16_t target;
  std::uint16_t rate;
  std::uint16_t saved = 0;
};

// Designated initialisers have to follow this order of declaration; a mask that is not named stays
// 0.
struct Masks {
  std::uint16_t lamp = 0, snap = 0, pulse = 0, relay = 0, estb = 0, changing = 0;
};

// What the arguments do not name keeps the initial value of ProjectorModel, so a table row states
// only what matters and the comparison still covers the rest.
ProjectorModel Model(Masks m, std::vector<Lamp> lamps = {}, std::vector<std::pair<int, int>> slides = {}) {
  ProjectorModel model;
  model.LampMask = m.lamp;
  model.SnapMask = m.snap;
  model.PulseMask = m.pulse;
  model.RelayMask = m.relay;
  model.EstbMask = m.estb;
  model.ChangingMask = m.changing;
  for (const auto& l : lamps) {
    model.LampTarget[l.p] = l.target;
    model.FadeRate[l.p] = l.rate;
    model.SavedRate[l.p] = l.saved;
  }
  for (auto [p, s] : slides) model.SlideNumber[p] = static_cast<std::uint8_t>(s);
  return model;
}

// Up to 199 the parameter counts half seconds, so 5 gives 25 tenths; 200 is a case of its own and
// gives 2, not 1000.
TEST(RateTenths, HalfSecondsAndTheFastRate) {
  EXPECT_EQ(RateTenths(0), 0);
  EXPECT_EQ(RateTenths(5), 25);
  EXPECT_EQ(RateTenths(199), 995);
  EXPECT_EQ(RateTenths(200), 2);
}

struct ApplyCase {
  const char* name;
  ProjectorModel before;
  CueRecord cue;
  ProjectorModel after;
};

// A level becomes a target of 99 times its value: level 5 is 495, full light 990. Slides run on a
// ring of 81, so BACK 255 from slide 2 is 2 - 255 + 4 * 81 = 71, and NEXT 3 from 79 is 1. A fade
// to level 0 is a stop: the rate 30 moves to SavedRate and 20000 takes its place; the next stop
// finds 20000 and puts the 30 back. The 9 in those two cues has no part in it.
TEST(ApplyCue, LiveUpdateOfEveryCueType) {
  const std::vector<ApplyCase> cases = {
      {"ALTN lights a dark lamp and ends ESTB and a slide change", Model({.estb = 0x0001, .changing = 0x0001}),
       Cue(CueType::Altn, 0x0001, 4), Model({.lamp = 0x0001}, {{0, 990, 20}})},
      {"ALTN darkens a lit lamp", Model({.lamp = 0x0001}, {{0, 495, 0}}), Cue(CueType::Altn, 0x0001, 200),
       Model({}, {{0, 0, 2}})},
      {"DISS on a dark lamp brings it up and keeps the slide", Model({}, {}, {{0, 3}}), Cue(CueType::Diss, 0x0001, 2),
       Model({.lamp = 0x0001}, {{0, 990, 10}}, {{0, 3}})},
      {"DISS on a lit lamp takes it down, advances and marks the change",
       Model({.lamp = 0x0003, .estb = 0x0001}, {{0, 990, 0}, {1, 990, 0}}, {{0, 80}, {1, 4}}),
       Cue(CueType::Diss, 0x0001, 2),
       Model({.lamp = 0x0002, .changing = 0x0001}, {{0, 0, 10}, {1, 990, 0}}, {{0, 0}, {1, 4}})},
      {"FADE to a level", Model({.estb = 0x0002, .changing = 0x0002}, {{1, 990, 7}}),
       Cue(CueType::Fade, 0x0002, 200, 5), Model({.lamp = 0x0002}, {{1, 495, 2}})},
      {"FADE STP freezes and puts the rate aside", Model({.lamp = 0x0001}, {{0, 990, 30, 7}}),
       Cue(CueType::Fade, 0x0001, 9, 0), Model({.lamp = 0x0001}, {{0, 990, 20000, 30}})},
      {"FADE STP on a frozen fade resumes it", Model({.lamp = 0x0001}, {{0, 990, 20000, 30}}),
       Cue(CueType::Fade, 0x0001, 9, 0), Model({.lamp = 0x0001}, {{0, 990, 30, 30}})},
      {"PULS", Model({.pulse = 0x0100}), Cue(CueType::Puls, 0x0001, 1, 1), Model({.pulse = 0x0101})},
      {"UNP", Model({.pulse = 0x0101}), Cue(CueType::Unp, 0x0003), Model({.pulse = 0x0100})},
      {"SNAP toggles", Model({.snap = 0x0001}), Cue(CueType::Snap, 0x0003), Model({.snap = 0x0002})},
      {"REL toggles every bit", Model({.relay = 0x0001}), Cue(CueType::Rel, 0x8001), Model({.relay = 0x8000})},
      {"ESTB toggles", Model({.estb = 0x0001}), Cue(CueType::Estb, 0x0003), Model({.estb = 0x0002})},
      {"TRAY sets the slide and ends ESTB", Model({.estb = 0x0003}), Cue(CueType::Tray, 0x0001, 12),
       Model({.estb = 0x0002}, {}, {{0, 12}})},
      {"VOLT", Model({}), Cue(CueType::Volt, 0x0002, 99), Model({}, {}, {{1, 99}})},
      {"ZOOM", Model({}), Cue(CueType::Zoom, 0x0002, 40), Model({}, {}, {{1, 40}})},
      {"BACK wraps and ends ESTB", Model({.estb = 0x0001}, {}, {{0, 2}}), Cue(CueType::Back, 0x0001, 5),
       Model({}, {}, {{0, 78}})},
      {"BACK above 81 stays on the ring", Model({}, {}, {{0, 2}}), Cue(CueType::Back, 0x0001, 255),
       Model({}, {}, {{0, 71}})},
      {"NEXT wraps and ends ESTB", Model({.estb = 0x0001}, {}, {{0, 79}}), Cue(CueType::Next, 0x0001, 3),
       Model({}, {}, {{0, 1}})},
      {"HOME clears lamp, snap, pulse and the slide, keeps relay, ESTB, changing",
       Model({.lamp = 0x0003, .snap = 0x0003, .pulse = 0x0003, .relay = 0x0003, .estb = 0x0003, .changing = 0x0003},
             {{0, 990, 10, 5}, {1, 990, 10}}, {{0, 9}, {1, 9}}),
       Cue(CueType::Home, 0x0001),
       Model({.lamp = 0x0002, .snap = 0x0002, .pulse = 0x0002, .relay = 0x0003, .estb = 0x0003, .changing = 0x0003},
             {{0, 0, 0, 5}, {1, 990, 10}}, {{1, 9}})},
      {"CTRL changes nothing", Model({.lamp = 0x0001}), Cue(CueType::Ctrl, 1, 65, 66), Model({.lamp = 0x0001})},
      {"blank changes nothing", Model({.lamp = 0x0001}), Cue(CueType::Blank, 0xFFFF, 1, 1), Model({.lamp = 0x0001})},
  };
  for (const auto& c : cases) {
    ProjectorModel model = c.before;
    FakeClock clock;
    ApplyCue(model, c.cue, clock);
    EXPECT_EQ(model, c.after) << c.name;
    // HOME is in the table too, and with source 0 it must leave the clock alone.
    EXPECT_TRUE(clock.set_calls.empty()) << c.name;
  }
}

// One show applied cue by cue, and the same show replayed: the live update
// keeps what the replay starts afresh (fade rates, a frozen fade, the slide
// change still showing, and the relays, which HOME leaves).
TEST(ApplyCue, AShowAppliedLiveAndReplayed) {
  const std::vector<CueRecord> show = {
      Cue(CueType::Altn, 0x0001, 3),     Cue(CueType::Diss, 0x0003, 9),    Cue(CueType::Fade, 0x0002, 1, 3),
      Cue(CueType::Puls, 0x0004, 9, 10), Cue(CueType::Unp, 0x0006),        Cue(CueType::Snap, 0x0001),
      Cue(CueType::Snap, 0x0002),        Cue(CueType::Rel, 0x8001),        Cue(CueType::Ctrl, 3, 0x0C, 0x20),
      Cue(CueType::Estb, 0x0003),        Cue(CueType::Tray, 0x0013, 80),   Cue(CueType::Back, 0x0010, 81),
      Cue(CueType::Next, 0x0001, 1),     Cue(CueType::Fade, 0x0002, 5, 0), Cue(CueType::Home, 0x1031),
  };
  const auto count = static_cast<std::uint16_t>(show.size());
  FakeClock clock;
  clock.source = ClockSourceTcInt;
  clock.counter = 500;
  ProjectorModel live;
  // BACK by 81 is a full turn and leaves E on slide 80 until HOME clears it. The HOME mask 0x1031
  // holds A and E but not B, so B keeps its lamp, snap and slide, while the change mark A got from
  // the DISS outlives HOME.
  for (std::uint16_t n = 0; n < count; ++n) ApplyCueAt(live, show, count, n, clock);
  // A went dark by the DISS (slide 1, then NEXT from 80 to 0, then HOME);
  // B came up by it, was faded to 30 % at 0.5 s and frozen there.
  EXPECT_EQ(live, Model({.lamp = 0x0002, .snap = 0x0002, .relay = 0x8001, .changing = 0x0001},
                        {{0, 0, 0}, {1, 297, 20000, 5}}, {{1, 80}}));
  EXPECT_EQ(clock.set_calls, std::vector<std::int32_t>{0});

  // Starts from the live model because SavedRate survives a replay: the 5 of B is carried over.
  // The stop that put it there is skipped, so the rate is 0 and the target stays 297.
  ProjectorModel replayed = live;
  ReplayTo(replayed, show, count, count);
  EXPECT_EQ(replayed, Model({.lamp = 0x0002, .snap = 0x0002, .relay = 0x8001}, {{1, 297, 0, 5}}, {{1, 80}}));
}

TEST(ApplyCue, HomeResetsTheClockOnlyWithTheInternalTimecode) {
  for (std::uint8_t source : {0, 1, 2, 3}) {
    FakeClock clock;
    clock.source = source;
    clock.counter = 5000;
    ProjectorModel model;
    ApplyCue(model, Cue(CueType::Home, 0x0001), clock);
    if (source == ClockSourceTcInt) {
      EXPECT_EQ(clock.set_calls, std::vector<std::int32_t>{0});
    } else {
      EXPECT_TRUE(clock.set_calls.empty()) << int(source);
    }
  }
}

TEST(ApplyCueAt, CuesAndTheEntryRowOnly) {
  const std::vector<CueRecord> records = {Cue(CueType::Snap, 0x0001), Cue(CueType::Snap, 0x0002)};
  FakeClock clock;
  ProjectorModel model;
  // With a count of 1, row 0 is the cue and row 1 the entry row. Row 2 lies past the entry row,
  // and with a count of 9 it is below the count but past the end of records; neither call may
  // change the model.
  ApplyCueAt(model, records, 1, 0, clock);
  ApplyCueAt(model, records, 1, 2, clock);
  ApplyCueAt(model, records, 9, 2, clock);
  EXPECT_EQ(model.SnapMask, 0x0001);
  ApplyCueAt(model, records, 1, 1, clock);
  EXPECT_EQ(model.SnapMask, 0x0003);
}

TEST(ClearModel, KeepsSlidesAndSavedRates) {
  ProjectorModel model = Model({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
                               {{0, 990, 20000, 30}, {15, 495, 10, 4}}, {{0, 7}, {15, 80}});
  // ReplayTo also keeps SavedRate but starts the slides from 0 again; here they stay where they
  // are.
  ClearModel(model);
  EXPECT_EQ(model, Model({}, {{0, 0, 0, 30}, {15, 0, 0, 4}}, {{0, 7}, {15, 80}}));
}

struct ReplayCase {
  const char* name;
  std::vector<CueRecord> show;
  ProjectorModel after;
};

// Unlike the live update, the replay leaves the fade rates at 0, ignores a stopped fade and keeps
// ESTB through NEXT and BACK. ALTN toggles: after a fade to 495 the first one darkens the lamp and
// the second lights it at 990, not at the old level. BACK by 82 from 0 is one turn and one step,
// which gives 80.
TEST(ReplayTo, StateJustBeforeTheCue) {
  const std::vector<ReplayCase> cases = {
      {"fade levels stay as the fades set them",
       {Cue(CueType::Fade, 0x0001, 4, 5), Cue(CueType::Fade, 0x0002, 4, 10)},
       Model({.lamp = 0x0003}, {{0, 495, 0}, {1, 990, 0}})},
      {"HOME after a fade leaves the lamp dark",
       {Cue(CueType::Fade, 0x0001, 4, 5), Cue(CueType::Home, 0x0001)},
       Model({})},
      {"a stopped fade does nothing", {Cue(CueType::Fade, 0x0001, 4, 0)}, Model({})},
      {"ALTN after a fade gives full light again",
       {Cue(CueType::Fade, 0x0001, 4, 5), Cue(CueType::Altn, 0x0001), Cue(CueType::Altn, 0x0001)},
       Model({.lamp = 0x0001}, {{0, 990, 0}})},
      {"DISS advances the projector that went dark",
       {Cue(CueType::Tray, 0x0003, 10), Cue(CueType::Diss, 0x0001), Cue(CueType::Diss, 0x0003)},
       Model({.lamp = 0x0002}, {{1, 990, 0}}, {{0, 11}, {1, 10}})},
      {"NEXT and BACK leave ESTB, TRAY ends it",
       {Cue(CueType::Estb, 0x0007), Cue(CueType::Next, 0x0001, 80), Cue(CueType::Back, 0x0002, 82),
        Cue(CueType::Tray, 0x0004, 3)},
       Model({.estb = 0x0003}, {}, {{0, 80}, {1, 80}, {2, 3}})},
      {"pulses, snaps and relays; HOME keeps relays",
       {Cue(CueType::Puls, 0x0003), Cue(CueType::Unp, 0x0001), Cue(CueType::Snap, 0x0006), Cue(CueType::Rel, 0x8006),
        Cue(CueType::Home, 0x0004)},
       Model({.snap = 0x0002, .pulse = 0x0002, .relay = 0x8006})},
  };
  for (const auto& c : cases) {
    // Start from a busy model: the replay owes nothing to it but saved rates.
    ProjectorModel model = Model({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
                                 {{0, 300, 77}, {1, 300, 77}, {2, 300, 77}}, {{0, 40}, {1, 40}});
    // Count and position are both the size, so the whole show is replayed. The busy model has
    // saved rates of 0, which is why the expected models name none.
    ReplayTo(model, c.show, static_cast<std::uint16_t>(c.show.size()), static_cast<std::uint16_t>(c.show.size()));
    EXPECT_EQ(model, c.after) << c.name;
  }
}

TEST(ReplayTo, StopsBeforeCueNAndAtTheCueCount) {
  const std::vector<CueRecord> show = {Cue(CueType::Altn, 0x0001), Cue(CueType::Altn, 0x0002),
                                       Cue(CueType::Altn, 0x0004)};
  ProjectorModel model;
  ReplayTo(model, show, 3, 1);
  EXPECT_EQ(model.LampMask, 0x0001);
  ReplayTo(model, show, 2, 3);  // the third record is not a cue
  EXPECT_EQ(model.LampMask, 0x0003);
  // Position 0 runs no cue, yet LampMask must fall from 0x0003 to 0, because the replay clears the
  // model before it begins.
  ReplayTo(model, show, 3, 0);
  EXPECT_EQ(model.LampMask, 0);
}

}  // namespace
}  // namespace lumora
