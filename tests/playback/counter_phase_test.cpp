// The phase of the counter's 10 ms steps, and what it takes off a cue's
// filler on a byte line.
#include <gtest/gtest.h>

#include "controller/memory_transport.h"
#include "controller/paced_send.h"
#include "playback/counter_phase.h"
#include "tests/controller/cue_builder.h"

namespace lumora::test {
namespace {

TEST(CounterPhase, TimeIntoTheStepFollowsTheMeasuredEdge) {
  CounterPhase phase;
  EXPECT_FALSE(phase.IntoStepUs(1'000'000).has_value()) << "nothing before a measurement";
  phase.SetEdge(1'000'000);
  for (auto [now, into] : {std::pair<std::int64_t, std::int64_t>{1'000'000, 0},
                           {1'004'200, 4200},
                           {1'009'999, 9999},
                           {1'010'000, 0},
                           {1'123'456, 3456},
                           {999'000, 9000}}) {
    EXPECT_EQ(phase.IntoStepUs(now), into) << now;
  }
}

TEST(CounterPhase, ACounterThatDoesNotStepGivesNoPhase) {
  struct Still final : ClockCounter {
    std::int32_t Read() override { return 7; }
    void Set(std::int32_t) override {}
    void SetOn(bool) override {}
    bool IsOn() override { return true; }
  } still;
  CounterPhase phase;
  EXPECT_FALSE(phase.Measure(still, 2000));
  EXPECT_FALSE(phase.IntoStepUs().has_value());
}

TEST(CounterPhase, ElapsedBytesShortenTheFillerByThatMuch) {
  std::vector<CueRecord> show = {Cue(CueType::Ctrl, 1, 1, 1, 20), Cue(CueType::Blank, 0)};
  auto filler = [&](std::size_t elapsed) {
    MemoryTransport line;
    ControllerLink link;
    link.Transport = &line;
    link.ProjectorsActive = true;
    EXPECT_EQ(SendPacedCue(link, SerialPacing, show, 1, 0, 0, elapsed), PacedSend::Sent);
    return line.bytes.find_first_not_of('\0');
  };
  EXPECT_EQ(filler(0) - filler(9), 9u);
}

}  // namespace
}  // namespace lumora::test
