// The phase of the counter's 10 ms steps, and how a byte line with a slot
// schedule places a cue's command by time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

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
  EXPECT_FALSE(phase.IntoStepUs(CounterPhase::NowUs()).has_value());
}

// A counter on a grid of edges from edge_us whose first `late` steps are
// seen late_us late, as by a watcher that a busy machine took off its core
// just as the counter moved; the later ones on time.
class LateSeenCounter final : public ClockCounter {
 public:
  LateSeenCounter(std::int64_t edge_us, int late, std::int64_t late_us)
      : edgeUs_(edge_us), late_(late), lateUs_(late_us) {}
  std::int32_t Read() override {
    const std::int64_t since = CounterPhase::NowUs() - edgeUs_;
    std::int32_t step = static_cast<std::int32_t>(since / 10000);
    if (step >= 1 && step <= late_ && since % 10000 < lateUs_) --step;
    return step + 40;
  }
  void Set(std::int32_t) override {}
  void SetOn(bool) override {}
  bool IsOn() override { return true; }

 private:
  std::int64_t edgeUs_;
  int late_;
  std::int64_t lateUs_;
};

TEST(CounterPhase, AnEdgeSeenLateDoesNotShiftThePhase) {
  // The first four edges are seen 3 ms late; the phase comes from the
  // edges seen on time.
  const std::int64_t edge = CounterPhase::NowUs() + 2000;
  LateSeenCounter counter(edge, 4, 3000);
  CounterPhase phase;
  ASSERT_TRUE(phase.Measure(counter, 150000, 10));
  const std::int64_t into = *phase.IntoStepUs(edge + 50 * 10000);
  const std::int64_t off = into < 5000 ? into : into - 10000;
  EXPECT_LT(std::abs(off), 300) << "phase off by " << off << " us";
}

// A counter that steps lag_us after the edges of a grid that began at
// edge_us, as the tick does when it wakes a little later than it did when
// the phase was measured.
class LaggingCounter final : public ClockCounter {
 public:
  LaggingCounter(std::int64_t edge_us, std::int64_t lag_us) : edgeUs_(edge_us), lagUs_(lag_us) {}
  std::int32_t Read() override {
    return static_cast<std::int32_t>((CounterPhase::NowUs() - edgeUs_ - lagUs_) / 10000) + 500;
  }
  void Set(std::int32_t) override {}
  void SetOn(bool) override {}
  bool IsOn() override { return true; }

 private:
  std::int64_t edgeUs_, lagUs_;
};

// A counter whose ticks wake wake_us after they were due, and which tells
// when each was due, as liblmrtime's does.
class TellingCounter final : public ClockCounter {
 public:
  TellingCounter(std::int64_t due_us, std::int64_t wake_us) : dueUs_(due_us), wakeUs_(wake_us) {}
  std::int32_t Read() override {
    return static_cast<std::int32_t>((CounterPhase::NowUs() - dueUs_ - wakeUs_) / 10000) + 500;
  }
  std::optional<AtTick> ReadAtTick() override {
    const std::int32_t value = Read();
    return AtTick{value, dueUs_ + std::int64_t{value - 500} * 10000};
  }
  void Set(std::int32_t) override {}
  void SetOn(bool) override {}
  bool IsOn() override { return true; }
  bool Ticks() override { return true; }

 private:
  std::int64_t dueUs_, wakeUs_;
};

TEST(CounterPhase, ACounterThatTellsItsTickTimesGivesThePhaseExactly) {
  // However late the ticks wake (a loaded machine: 0.7 ms; 4 ms), the
  // phase and the present step are the ticks' own due times, not the
  // moments the counter was seen to move.
  for (std::int64_t wake : {0, 700, 4000}) {
    const std::int64_t due = CounterPhase::NowUs() - 1'000'000 + 3'217;
    TellingCounter counter(due, wake);
    CounterPhase phase;
    ASSERT_TRUE(phase.Measure(counter, 150000, 10));
    EXPECT_EQ(*phase.IntoStepUs(due + 77 * 10000), 0) << "ticks waking " << wake << " us late";
    const auto step = phase.PresentStep(counter);
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->BeganUs, due + std::int64_t{step->Value - 500} * 10000) << "ticks waking " << wake << " us late";
  }
}

TEST(CounterPhase, PresentStepPairsTheValueWithItsOwnStep) {
  // Read at random moments, also right at the edges, the value and the
  // step's start must belong together: a value read just before the
  // counter moved, paired with the next step's start, would put every cue
  // 10 ms early. A reading the thread was held up in (a busy machine takes
  // it off its core) is given up rather than paired wrongly, so each one
  // is tried a few times: what comes back must always be right.
  constexpr int Tries = 20;
  for (std::int64_t lag : {0, 40, 300, 800, -300}) {
    const std::int64_t edge = CounterPhase::NowUs() - 1'000'000;
    LaggingCounter counter(edge, lag);
    CounterPhase phase;
    phase.SetEdge(edge);
    for (int i = 0; i < 40; ++i) {
      std::optional<CounterPhase::Step> step;
      for (int t = 0; t < Tries && !step; ++t) step = phase.PresentStep(counter);
      ASSERT_TRUE(step.has_value()) << "no reading in " << Tries << " tries";
      EXPECT_EQ((step->BeganUs - edge) % 10000, 0) << "a step of the measured grid";
      EXPECT_EQ(step->Value, 500 + (step->BeganUs - edge) / 10000) << "lag " << lag;
      // Spread the next reading over the step, edges included.
      std::this_thread::sleep_for(std::chrono::microseconds(1000 + (i * 2371) % 9000));
    }
  }
  CounterPhase unmeasured;
  LaggingCounter counter(0, 0);
  EXPECT_FALSE(unmeasured.PresentStep(counter).has_value());
}

// A counter whose reading takes longer than a step, as when the thread is
// taken off its core between the clock and the counter.
class HeldUpCounter final : public ClockCounter {
 public:
  explicit HeldUpCounter(ClockCounter& counter) : counter_(counter) {}
  std::int32_t Read() override {
    std::this_thread::sleep_for(std::chrono::microseconds(12000));
    return counter_.Read();
  }
  void Set(std::int32_t) override {}
  void SetOn(bool) override {}
  bool IsOn() override { return true; }

 private:
  ClockCounter& counter_;
};

TEST(CounterPhase, PresentStepGivesUpWhenTheReadingOutlastsTheStep) {
  // The value comes from a later step than the one the reading began in:
  // no pair at all rather than a wrong one.
  const std::int64_t edge = CounterPhase::NowUs() - 1'000'000;
  LaggingCounter grid(edge, 0);
  HeldUpCounter counter(grid);
  CounterPhase phase;
  phase.SetEdge(edge);
  EXPECT_FALSE(phase.PresentStep(counter).has_value());
}

// A byte line with a slot schedule: a byte queued now begins at
// slot0 + (bytes queued) slots.
class ScheduledLine final : public ControllerTransport {
 public:
  explicit ScheduledLine(std::int64_t slot0_ns) : slot0Ns_(slot0_ns) {}
  std::uint16_t TransmitQueueCount() override { return static_cast<std::uint16_t>(bytes.size()); }
  void FlushTransmit() override { bytes.clear(); }
  bool WriteBytes(const std::uint8_t* b, std::size_t n) override {
    bytes.append(reinterpret_cast<const char*>(b), n);
    return true;
  }
  std::uint16_t ReceiveQueueCount() override { return 0; }
  std::uint8_t ReadByte() override { return 0; }
  void FlushReceive() override {}
  std::optional<std::int64_t> SlotAfterQueueNs() override {
    return slot0Ns_ + static_cast<std::int64_t>(bytes.size()) * 1'000'000'000 / 960;
  }
  std::int64_t SlotNs(std::size_t index) const {
    return slot0Ns_ + static_cast<std::int64_t>(index) * 1'000'000'000 / 960;
  }
  std::string bytes;

 private:
  std::int64_t slot0Ns_;
};

TEST(PacedSend, WithASlotScheduleTheCrBeginsWithinHalfAByteOfTheCue) {
  // The cue 2.5 s ahead plus every offset within a few slots, with
  // commands of different lengths in front of the CR and bytes queued: the
  // CR's slot begins at most half a byte from the cue's moment.
  const std::int64_t cue_ns = 5'000'000'000;
  const CueRecord cues[] = {Cue(CueType::Altn, 0x0001, 2, 0, 100), Cue(CueType::Altn, 0x0001, 5, 0, 100),
                            Cue(CueType::Tray, 0x0003, 0x12, 0, 100)};
  for (const CueRecord& cue : cues) {
    for (std::int64_t offset = 0; offset < 3'000'000; offset += 37'000) {
      for (std::size_t queued : {0, 1, 700}) {
        ScheduledLine line(cue_ns - 2'500'000'000 + offset);
        line.bytes.assign(queued, '\0');
        ControllerLink link;
        link.ProjectorsActive = true;
        link.Transport = &line;
        std::vector<CueRecord> show{cue, Cue(CueType::Blank, 0)};
        ASSERT_EQ(SendPacedCue(link, SerialPacing, show, 1, 0, 0, cue_ns), PacedSend::Sent);
        const std::size_t cr = line.bytes.find('\r', queued);
        ASSERT_NE(cr, std::string::npos);
        EXPECT_LE(std::llabs(line.SlotNs(cr) - cue_ns), PacingByteNs / 2 + 1) << offset << " " << queued;
      }
    }
  }
}

TEST(PacedFiller, TheCrTakesTheSlotNearestTheCue) {
  // Slots of 1/960 s from an arbitrary next free slot; the cue's moment in
  // thousandths of a slot after it. The CR goes into the slot whose
  // beginning is nearest the moment (the earlier at a tie), never before
  // the next free one.
  const std::int64_t next = 7'000'000'123;
  struct Case {
    std::int64_t cue_millislots;
    std::int64_t cr_slot;
  };
  const Case cases[] = {
      {10'000, 10}, {10'300, 10}, {10'490, 10}, {10'500, 10}, {10'510, 11}, {10'900, 11}, {9'700, 10},
      {9'490, 9},   {400, 0},     {600, 1},     {0, 0},       {-3'000, 0},  {2'000'000, 2000},
  };
  for (const Case& c : cases) {
    const std::int64_t cue = next + c.cue_millislots * 1'000'000'000 / 960'000;
    for (std::size_t lead : {1u, 7u}) {
      const auto filler = FillerForSlot(cue, next, 0, 0, lead);
      ASSERT_TRUE(filler.has_value());
      // The filler (at least one byte) fills the slots in front of the
      // lead bytes, which end with the CR.
      const auto cr = static_cast<std::int64_t>(*filler + lead) - 1;
      if (c.cr_slot >= static_cast<std::int64_t>(lead)) {
        EXPECT_EQ(cr, c.cr_slot) << "cue at " << c.cue_millislots << "/1000 slots, lead " << lead;
      } else {
        EXPECT_EQ(*filler, 1u) << "a cue too near for its lead still gets one filler byte";
      }
    }
  }
}

TEST(PacedFiller, TheSlotRuleKeepsTheQueueBounds) {
  const std::int64_t slot = PacingByteNs;
  // 3000 queued: nothing this tick; little room: what is left; past: 1.
  EXPECT_EQ(FillerForSlot(10 * slot, 0, 3000, 3000, 7), std::nullopt);
  EXPECT_EQ(FillerForSlot(100'000 * slot, 0, 2990, 2990, 7), std::optional<std::size_t>(9));
  EXPECT_EQ(FillerForSlot(0, 1'000'000'000, 0, 0, 7), std::optional<std::size_t>(1));
  // Ten slots ahead exactly: the CR takes slot 10, the six bytes before
  // it slots 4..9 and the filler slots 0..3.
  EXPECT_EQ(FillerForSlot(10 * slot, 0, 0, 0, 7), std::optional<std::size_t>(4));
  // No command: the line is kept busy up to the cue's slot.
  EXPECT_EQ(FillerForSlot(10 * slot, 0, 0, 0, 0), std::optional<std::size_t>(11));
}

}  // namespace
}  // namespace lumora::test
