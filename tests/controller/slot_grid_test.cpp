// The serial line's runs of byte slots laid on the grid of the show's cue
// moments: the grid's arithmetic, a run on a real pty beginning on it, and
// a cue's CR taking the slot that begins at its moment.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "controller/paced_send.h"
#include "controller/serial_transport.h"
#include "platform/serial_port.h"

#include "tests/controller/cue_builder.h"
#include "tests/support/test_pty.h"

namespace lumora {
namespace {

using std::chrono::milliseconds;

std::int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// The moment the counter stood at 0, from a tick's due time and the
// counter it brought (10 ms a step): the show time 0, whose moment every
// cue's lies a whole number of 50 ms from.
std::int64_t CounterZeroNs(std::int64_t due_ns, std::int64_t counter) { return due_ns - counter * 10'000'000; }

TEST(SlotGrid, ARunBeginsWithTheGridsFirstSlotFromTheBusyMoment) {
  // A tick due at an odd phase; one byte slot is 1'041'666.67 ns, so slot
  // k of a grid step begins floor(k × 1e9 / 960) ns after the step.
  const std::int64_t due = 4'000'003'217;
  struct Case {
    std::int64_t counter;
    std::int64_t busy_after_due;
    std::int64_t first_after_due;
  };
  const Case cases[] = {
      {500, 0, 0},                        // busy at a cue moment: that slot
      {500, 1, 1'041'666},                // just after: the next slot
      {500, 1'041'666, 1'041'666},        // at a slot's start: that slot
      {500, 1'041'667, 2'083'333},        //
      {500, 49'000'000, 50'000'000},      // the 48th slot is the next step
      {500, -1, 0},                       // the grid reaches back before the tick
      {500, -1'041'667, -1'041'667},      // slot 47 of the step before
      {500, -2'083'335, -2'083'334},      // slot 46
      {503, 0, 208'333},                  // 30 ms into a step: slot 29
      {504, 9'000'000, 10'000'000},       // the next tick is a cue moment
      {-3, 0, 833'333},                   // counter below 0: step 20 ms back
      {2'000'000'000, 0, 0},              // far from the counter's 0
      {2'000'000'001, 123'456, 416'666},      // 10 ms into a step: slot 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.counter << " " << c.busy_after_due);
    const GridSlot first = FirstSlotOnGrid(CounterZeroNs(due, c.counter), due + c.busy_after_due);
    EXPECT_EQ(first.StartNs(), due + c.first_after_due);
    EXPECT_LT(first.Index, SlotsPerGridStep);
    // Every cue moment around it is a slot start of the same grid.
    const std::int64_t zero = CounterZeroNs(due, c.counter);
    for (std::int64_t m = -3; m <= 3; ++m) {
      const std::int64_t step = (first.Base - zero) / SlotGridStepNs + m;
      const std::int64_t moment = zero + step * SlotGridStepNs;
      EXPECT_EQ(FirstSlotOnGrid(zero, moment).StartNs(), moment) << m;
    }
  }
}

// A run that begins on an idle line takes the grid's next slot, the one
// SlotAfterQueueNs told before the write, whether the program keeps the
// slots or the device does; a flush ends a run, so that after a locate
// the next run follows the new grid at once.
TEST(SlotGrid, ARunOnAnIdleLineBeginsWhereItWasTold) {
  struct Probe {
    std::int64_t firstWriteNs = 0;
    static void Observe(void* self, std::int64_t ns, const std::uint8_t*, std::size_t) {
      auto* p = static_cast<Probe*>(self);
      if (p->firstWriteNs == 0) p->firstWriteNs = ns;
    }
  };
  struct Case {
    SerialPacingChoice choice;
    bool flushBusyRunFirst;
  } cases[] = {
      {SerialPacingChoice::Program, false},
      {SerialPacingChoice::Device, false},
      {SerialPacingChoice::Program, true},
      {SerialPacingChoice::Device, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.choice) << " " << c.flushBusyRunFirst);
    test::Pty pty;
    SerialPort port;
    Probe probe;
    port.SetWriteObserver(&Probe::Observe, &probe);
    port.SetPacingChoice(c.choice);
    ASSERT_TRUE(port.Open(pty.path));
    const std::vector<std::uint8_t> bytes(300, 0x55);
    if (c.flushBusyRunFirst) {
      // A run under way on one grid ...
      port.SetSlotGrid(NowNs() + 400'000);
      ASSERT_TRUE(port.Write(bytes.data(), bytes.size(), milliseconds(100)));
      ASSERT_GT(port.TransmitQueueCount(), 100u);
      port.FlushTransmit();
    }
    // ... and the grid of the moments after a jump, at another phase.
    const std::int64_t grid = NowNs() + 777'777;
    port.SetSlotGrid(grid);
    const auto told = port.SlotAfterQueueNs();
    ASSERT_TRUE(told.has_value());
    probe.firstWriteNs = 0;
    ASSERT_TRUE(port.Write(bytes.data(), 10, milliseconds(100)));
    const GridSlot first = FirstSlotOnGrid(grid, *told);
    EXPECT_EQ(first.StartNs(), *told) << "told a slot off the grid";
    EXPECT_EQ(port.SlotAfterQueueNs(), first.StartNs(10)) << "the run did not begin where told";
    EXPECT_TRUE(port.WaitTransmitEmpty(milliseconds(3000)));
    // The first byte is handed over when its slot has come, not before.
    if (!c.flushBusyRunFirst) {
      EXPECT_GE(probe.firstWriteNs, *told);
    }
    port.Close();
  }
}

TEST(SlotGrid, BytesQueuedBeforeTheGridWasKnownMoveOntoIt) {
  // Bytes written while no grid was known (before the clock started) take
  // slots as the line got busy; once the grid comes, those not yet handed
  // over begin on it, and every byte still arrives, in order.
  test::Pty pty;
  SerialPort port;
  ASSERT_TRUE(port.Open(pty.path));
  std::vector<std::uint8_t> bytes(200);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
  ASSERT_TRUE(port.Write(bytes.data(), bytes.size(), milliseconds(100)));
  // The run is under way once its first bytes have arrived.
  const std::string first = pty.ReadFar(5, 2000);
  const std::int64_t grid = NowNs() + 555'555;
  port.SetSlotGrid(grid);
  port.MoveQueuedOntoGrid();
  const auto next = port.SlotAfterQueueNs();
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(FirstSlotOnGrid(grid, *next).StartNs(), *next) << "the queued bytes are not on the grid";
  EXPECT_EQ(first + pty.ReadFar(bytes.size() - first.size(), 5000), std::string(bytes.begin(), bytes.end()));
  EXPECT_TRUE(port.WaitTransmitEmpty(milliseconds(3000)));
}

// Forwards to the serial transport and keeps what was written, so that
// the CR's place among the bytes is known.
class KeptBytes final : public ControllerTransport {
 public:
  explicit KeptBytes(ControllerTransport& to) : to_(to) {}
  std::uint16_t TransmitQueueCount() override { return to_.TransmitQueueCount(); }
  void FlushTransmit() override { to_.FlushTransmit(); }
  bool WriteBytes(const std::uint8_t* b, std::size_t n) override {
    bytes.append(reinterpret_cast<const char*>(b), n);
    return to_.WriteBytes(b, n);
  }
  std::uint16_t ReceiveQueueCount() override { return to_.ReceiveQueueCount(); }
  std::uint8_t ReadByte() override { return to_.ReadByte(); }
  void FlushReceive() override { to_.FlushReceive(); }
  std::optional<std::int64_t> SlotAfterQueueNs() override { return to_.SlotAfterQueueNs(); }
  void SetSlotGrid(std::optional<std::int64_t> grid_ns) override { to_.SetSlotGrid(grid_ns); }
  std::string bytes;

 private:
  ControllerTransport& to_;
};

TEST(SlotGrid, ACuesCrBeginsAtItsMomentExactly) {
  // Cues with one and several bytes in front of their CR, at grid phases
  // all over a slot, queued on an idle line a quarter second ahead: the
  // CR's slot begins at the cue's moment to the nanosecond.
  const CueRecord cues[] = {test::Cue(CueType::Altn, 0x0001, 2, 0, 100), test::Cue(CueType::Tray, 0x0003, 0x12, 0, 100)};
  for (SerialPacingChoice choice : {SerialPacingChoice::Program, SerialPacingChoice::Device}) {
    for (const CueRecord& cue : cues) {
      for (std::int64_t phase : {0, 333'333, 520'833, 1'000'000}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(choice) << " " << phase);
        test::Pty pty;
        SerialPort port;
        port.SetPacingChoice(choice);
        ASSERT_TRUE(port.Open(pty.path));
        SerialTransport serial(port);
        KeptBytes kept(serial);
        ControllerLink link;
        link.ProjectorsActive = true;
        link.Transport = &kept;
        const std::int64_t cue_ns = NowNs() + 250'000'000 + phase;
        kept.SetSlotGrid(cue_ns - 7 * SlotGridStepNs);
        std::vector<CueRecord> show{cue, test::Cue(CueType::Blank, 0)};
        ASSERT_EQ(SendPacedCue(link, SerialPacing, show, 1, 0, 0, cue_ns), PacedSend::Sent);
        const std::size_t cr = kept.bytes.find('\r');
        ASSERT_NE(cr, std::string::npos);
        // The run is still under way: the next byte's slot lies as many
        // slots after the cue's moment as there are bytes after the CR.
        const GridSlot at_cue{cue_ns, 0};
        EXPECT_EQ(port.SlotAfterQueueNs(), at_cue.StartNs(kept.bytes.size() - cr));
        port.Close();
      }
    }
  }
}

}  // namespace
}  // namespace lumora
