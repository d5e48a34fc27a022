// The filler rule of paced sending and what SendPacedCue puts on the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/paced_send.h"

namespace lumora {
namespace {

struct FillerCase {
  const char* what;
  PacingRate rate;
  std::int64_t cueTicks;
  std::int32_t clock;
  std::uint16_t queued;
  std::optional<std::size_t> filler;
};

TEST(PacedFiller, FollowsTheRuleAtTheTransportsRate) {
  const FillerCase cases[] = {
      {"1 s ahead, empty queue, serial", SerialPacing, 1100, 1000, 0, 960},
      {"1 s ahead, empty queue, card", CardPacing, 1100, 1000, 0, 900},
      {"3 s ahead, serial", SerialPacing, 1300, 1000, 0, 2880},
      {"fraction of a byte rounds down", SerialPacing, 1001, 1000, 0, 9},
      {"queued bytes count against the gap", SerialPacing, 1100, 1000, 500, 460},
      {"2990 queued: at most 9", SerialPacing, 1400, 1000, 2990, 9},
      {"2999 queued: exactly 1", SerialPacing, 1400, 1000, 2999, 1},
      {"3000 queued: nothing this tick", SerialPacing, 1300, 1000, 3000, std::nullopt},
      {"past cue: one byte", SerialPacing, 900, 1000, 0, 1},
      {"cue now: one byte", CardPacing, 1000, 1000, 0, 1},
      {"queue already longer than the gap: one byte", CardPacing, 1010, 1000, 200, 1},
      {"far ahead is capped by the room left", SerialPacing, 100000, 0, 0, 2999},
  };
  for (const FillerCase& c : cases) {
    EXPECT_EQ(FillerForCue(c.cueTicks, c.clock, c.queued, c.queued, c.rate), c.filler) << c.what;
  }
}

TEST(PacedFiller, RoomIsTakenFromTheSecondReading) {
  // The queue grew between the two readings: the room follows the later one.
  EXPECT_EQ(FillerForCue(1300, 1000, 0, 2995, SerialPacing), std::optional<std::size_t>(4));
  EXPECT_EQ(FillerForCue(1300, 1000, 0, 3100, SerialPacing), std::optional<std::size_t>(1));
}

// A transport whose queue never drains, so what was queued can be read back.
class QueueTransport final : public ControllerTransport {
 public:
  std::string bytes;
  std::uint16_t TransmitQueueCount() override { return static_cast<std::uint16_t>(bytes.size()); }
  void FlushTransmit() override { bytes.clear(); }
  bool WriteBytes(const std::uint8_t* b, std::size_t n) override {
    bytes.append(reinterpret_cast<const char*>(b), n);
    return true;
  }
  std::uint16_t ReceiveQueueCount() override { return 0; }
  std::uint8_t ReadByte() override { return 0; }
  void FlushReceive() override {}
};

std::vector<CueRecord> OneAltn(std::int32_t time) {
  std::vector<CueRecord> r(2);
  r[0].Type = static_cast<std::uint8_t>(CueType::Altn);
  r[0].Time = time;
  r[0].Target = 0x0001;
  r[0].Param = 2;
  return r;
}

TEST(PacedSend, FillerThenTheCuesCommand) {
  QueueTransport t;
  ControllerLink link;
  link.ProjectorsActive = true;
  link.Transport = &t;
  auto records = OneAltn(220);  // 1100 ticks
  ASSERT_EQ(SendPacedCue(link, SerialPacing, records, 1, 0, 1000), PacedSend::Sent);
  ASSERT_EQ(t.bytes.size(), 960u + CommandFrameSize);
  EXPECT_EQ(t.bytes.find_first_not_of('\0'), 960u);
  EXPECT_EQ(t.bytes.substr(960, 7), "H00012\r");
}

TEST(PacedSend, FullQueueQueuesNothing) {
  QueueTransport t;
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
  QueueTransport t;
  ControllerLink link;
  link.Transport = &t;
  auto records = OneAltn(220);
  ASSERT_EQ(SendPacedCue(link, CardPacing, records, 1, 0, 1000), PacedSend::Sent);
  EXPECT_EQ(t.bytes, std::string(900, '\0'));
  EXPECT_EQ(link.Mirror.LampMask, 1) << "the mirror follows the show";
}

}  // namespace
}  // namespace lumora
