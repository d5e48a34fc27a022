#include "controller/prepare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/show_time.h"
#include "tests/controller/cue_builder.h"
#include "tests/controller/recording_transport.h"

namespace lumora {
namespace {

using test::Cue;
using test::RecordingTransport;

struct FakeClock : ShowClock {
  std::int32_t counter = 0;
  std::int32_t ReadCounter() override { return counter; }
  void SetClock(std::int32_t t) override { counter = static_cast<std::int32_t>(CounterOfShowTime(t)); }
  std::uint8_t CurrentClockSource() override { return 0; }
};

struct FakeDrain : TransmitDrain {
  std::vector<std::string>* journal;
  explicit FakeDrain(std::vector<std::string>* j) : journal(j) {}
  bool WaitTransmitEmpty(int) override {
    journal->push_back("drain");
    return true;
  }
};

struct FakePositions : CuePositions {
  // The setters take unsigned indices, so -1 cannot come from them and a position that was not set
  // shows.
  int send = -1, display = -1;
  void SetSendIndex(std::uint16_t i) override { send = i; }
  void SetDisplayIndex(std::uint16_t i) override { display = i; }
};

// Rows 1 and 2 share the time 100, so row 2 can never be the first cue not before the clock.
const std::vector<CueRecord> Show() {
  return {Cue(CueType::Tray, 0x0001, 3, 0, 50), Cue(CueType::Altn, 0x0001, 2, 0, 100),
          Cue(CueType::Snap, 0x0002, 0, 0, 100), Cue(CueType::Altn, 0x0004, 2, 0, 150)};
}

TEST(PrepareProjectors, TakesTheFirstCueNotBeforeTheClock) {
  // Counter values in 10 ms ticks; the ShowTime is counter / 5.
  const std::vector<std::pair<std::int32_t, std::uint16_t>> cases = {{0, 0},   {254, 0}, {255, 1}, {504, 1},
                                                                     {505, 3}, {754, 3}, {755, 4}, {-3, 0}};
  const auto show = Show();
  // 254 / 5 is 50, which row 0 still meets; 255 gives 51 and leads to row 1. 505 gives 101 and
  // passes both rows at 100, hence 3; 755 gives 151, past the last cue, and yields the cue count
  // 4.
  for (auto [counter, index] : cases) {
    RecordingTransport transport;
    std::vector<std::string> journal;
    transport.journal = &journal;
    ControllerLink link;
    link.Transport = &transport;
    link.ProjectorsActive = true;
    ProjectorModel model;
    FakeClock clock;
    clock.counter = counter;
    FakeDrain drain(&journal);
    FakePositions positions;
    PrepareContext ctx{model, clock, drain, positions};

    EXPECT_EQ(PrepareProjectors(link, ctx, show, 4), index) << counter;
    EXPECT_EQ(positions.send, index);
    EXPECT_EQ(positions.display, index);
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front(), "drain");

    // What went out is the resync to that index, and the model is replayed.
    RecordingTransport direct;
    ControllerLink reference;
    reference.Transport = &direct;
    reference.ProjectorsActive = true;
    ResyncController(reference, show, 4, index);
    EXPECT_EQ(transport.writes, direct.writes) << counter;
    ProjectorModel replayed;
    ReplayTo(replayed, show, 4, index);
    EXPECT_EQ(model, replayed) << counter;
  }
}

TEST(SwitchProjectors, OnResetsResyncsAndReplaysOffReleases) {
  const auto show = Show();
  RecordingTransport transport;
  std::vector<std::string> journal;
  transport.journal = &journal;
  ControllerLink link;
  link.Transport = &transport;
  // Mirror and model start full of leftovers, so that only a real reset and replay can give the
  // values checked below.
  link.Mirror.LampMask = 0xFFFF;
  ProjectorModel model;
  model.ChangingMask = 0xFFFF;
  model.FadeRate.fill(20000);

  SwitchProjectorsOn(link, model, show, 4, 2, 0, 5);
  EXPECT_TRUE(link.ProjectorsActive);
  ASSERT_EQ(transport.writes.size(), 1u + 10u + 16u + 5u);
  EXPECT_EQ(transport.writes[0].substr(0, 5), "G405\r");
  EXPECT_EQ(transport.writes[11], test::Frame("P003"));  // A went to slide 3 before row 2
  // Of the rows before row 2, TRAY puts A on slide 3 and ALTN lights it, so 0x0001 is what is left
  // of 0xFFFF.
  EXPECT_EQ(link.Mirror.LampMask, 0x0001);
  ProjectorModel replayed;
  ReplayTo(replayed, show, 4, 2);
  EXPECT_EQ(model, replayed);

  journal.clear();
  transport.writes.clear();
  FakeDrain drain(&journal);
  EXPECT_TRUE(SwitchProjectorsOff(link, drain));
  EXPECT_FALSE(link.ProjectorsActive);
  EXPECT_EQ(journal, (std::vector<std::string>{"drain", "write"}));
  ASSERT_EQ(transport.writes.size(), 1u);
  EXPECT_EQ(transport.writes[0].size(), 480u);
  EXPECT_EQ(link.Mirror.LampMask, 0);
  // Inactive now: cues no longer leave.
  EncodeCue(link, show[1]);
  EXPECT_EQ(transport.writes.size(), 1u);
}

}  // namespace
}  // namespace lumora
