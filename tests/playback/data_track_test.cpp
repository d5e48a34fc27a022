#include "playback/data_track.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "devices/data_track_reader.h"
#include "devices/frame_decoder.h"
#include "emuctl/soft_controller.h"
#include "tests/controller/cue_builder.h"

namespace lumora {
namespace {

using test::Cue;

// A software controller of its own (not the library's one global state),
// remembering which commands arrived for which buffer.
struct LocalSoftController : SoftwareController, DataTrackFrames {
  SoftControllerState state{};
  std::vector<std::string> commands;
  void Command(const char* text) override {
    commands.emplace_back(text);
    InterpretCommand(state, text);
  }
  void Get25(std::uint8_t* frame) override {
    NextDataTrackFrame(state, std::span<std::uint8_t, DataTrackFrameBytes>(frame, DataTrackFrameBytes));
  }
};

std::vector<std::uint8_t> PatternBuffer(std::size_t bytes = WaveBufferBytes) {
  std::vector<std::uint8_t> b(bytes);
  for (std::size_t i = 0; i < bytes; ++i) b[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return b;
}

TEST(EmbedDataTrackFrame, EachFrameBitLandsInItsSampleFramesOnly) {
  struct Case {
    int bit;
    std::size_t first, last;  // sample frames that carry it
  };
  const std::vector<Case> cases = {{0, 0, 11}, {1, 12, 22}, {39, 430, 440}, {40, 441, 452}, {199, 2194, 2204}};
  for (const Case& c : cases) {
    std::array<std::uint8_t, DataTrackFrameBytes> frame{};
    frame[c.bit / 8] = static_cast<std::uint8_t>(0x80 >> (c.bit % 8));
    const std::vector<std::uint8_t> before = PatternBuffer();
    std::vector<std::uint8_t> buf = before;
    EmbedDataTrackFrame(std::span<std::uint8_t, WaveBufferBytes>(buf.data(), buf.size()), frame);
    for (std::size_t i = 0; i < SampleFramesPerBuffer; ++i) {
      const bool carries = i >= c.first && i <= c.last;
      ASSERT_EQ(buf[4 * i] & 1, carries ? 1 : 0) << "bit " << c.bit << " sample frame " << i;
      ASSERT_EQ(buf[4 * i] & 0xFE, before[4 * i] & 0xFE);
      ASSERT_EQ(buf[4 * i + 1], before[4 * i + 1]) << "high byte of the left sample";
      ASSERT_EQ(buf[4 * i + 2], before[4 * i + 2]) << "right channel";
      ASSERT_EQ(buf[4 * i + 3], before[4 * i + 3]) << "right channel";
    }
  }
}

// Whole frames of random bits into buffers of random samples, against the
// rule itself taken sample frame by sample frame: every value of every half
// byte, at each of the fifty places, comes up.
TEST(EmbedDataTrackFrame, RandomFramesFollowTheRuleSampleFrameBySampleFrame) {
  std::mt19937 rng(5);
  for (int round = 0; round < 64; ++round) {
    std::array<std::uint8_t, DataTrackFrameBytes> frame{};
    for (auto& b : frame) b = static_cast<std::uint8_t>(rng());
    std::vector<std::uint8_t> buf(WaveBufferBytes);
    for (auto& b : buf) b = static_cast<std::uint8_t>(rng());
    std::vector<std::uint8_t> want = buf;
    for (std::size_t i = 0; i < SampleFramesPerBuffer; ++i) {
      const std::size_t k = i * 200 / SampleFramesPerBuffer;
      const unsigned bit = (frame[k / 8] >> (7 - k % 8)) & 1u;
      want[4 * i] = static_cast<std::uint8_t>((want[4 * i] & 0xFE) | bit);
    }
    EmbedDataTrackFrame(std::span<std::uint8_t, WaveBufferBytes>(buf.data(), buf.size()), frame);
    ASSERT_EQ(buf, want) << "round " << round;
  }
}

class BufferHandler : public ::testing::Test {
 protected:
  void SetCues(const std::vector<CueRecord>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) table[i] = list[i];
    table.SetCueCount(static_cast<std::uint16_t>(list.size()));
  }
  // One full buffer at read position ms; returns the frame word it carries.
  FrameWord Buffer(std::int64_t ms, std::size_t bytes = WaveBufferBytes) {
    std::vector<std::uint8_t> buf = PatternBuffer(bytes);
    const std::vector<std::uint8_t> before = buf;
    ctl.commands.clear();
    const bool embedded = MMWaveOutBufferFilled(cues, buf, bytes, ms);
    if (!embedded) {
      EXPECT_EQ(buf, before) << "a buffer without a frame stays as read";
      return 0;
    }
    const TrackFrame t = ReadTrackFrame(LeftLowBits(buf), 0);
    EXPECT_TRUE(TrackFrameSound(t));
    return DecodeFrame(t.Bytes).Word;
  }
  CueTable table;
  SoftwareStream stream;
  LocalSoftController ctl;
  WaveCueStream cues{stream, ctl, ctl, table, {}};
};

TEST_F(BufferHandler, TwoCuesAtOneTimeGoIntoSuccessiveBuffers) {
  SetCues({Cue(CueType::Rel, 0x0001, 0, 0, 20), Cue(CueType::Snap, 0x0002, 0, 0, 20)});
  EXPECT_EQ(Buffer(950), ApplyChecksum(IdleFrame(SoftControllerState{}, 0)));  // 19 steps: not yet
  EXPECT_TRUE(ctl.commands.empty());
  Buffer(1000);
  EXPECT_EQ(ctl.commands, std::vector<std::string>{"M0001"});
  Buffer(1050);
  EXPECT_EQ(ctl.commands, std::vector<std::string>{"S0002"});
  Buffer(1100);
  EXPECT_TRUE(ctl.commands.empty());
  EXPECT_EQ(stream.NextWaveCue, 2);
}

TEST_F(BufferHandler, ACueOfSeveralFramesTakesOneBufferPerFrame) {
  // HOME on A: O000 (no frame), then H, R, S, M, L and \: six frames.
  SetCues({Cue(CueType::Home, 0x0001, 0, 0, 0), Cue(CueType::Rel, 0x0002, 0, 0, 0)});
  std::vector<FrameWord> words;
  for (int b = 0; b < 8; ++b) words.push_back(Buffer(50 * (b + 1)) >> 28);
  // Kinds: H toggle 1, R lamp 9, S mask C, M relay F, L pulse D, \ mask C,
  // then the REL cue's M (F), dispatched in the second buffer, queued behind.
  EXPECT_EQ(words, (std::vector<FrameWord>{0x1, 0x9, 0xC, 0xF, 0xD, 0xC, 0xF, 0xE}));
}

TEST_F(BufferHandler, AShortLastBufferIsLeftAloneAndDispatchesNothing) {
  SetCues({Cue(CueType::Rel, 0x0001, 0, 0, 0)});
  EXPECT_EQ(Buffer(100, 4000), 0u);
  EXPECT_TRUE(ctl.commands.empty());
  EXPECT_EQ(stream.NextWaveCue, 0);
  EXPECT_EQ(ctl.state.IdleCycle, 0u) << "no frame was taken";
}

TEST_F(BufferHandler, WithNothingQueuedThirteenBuffersCarryTheIdleSequenceOnce) {
  ctl.state.TrayPositions[0] = 5;
  ctl.state.LampState = 0x0003;
  std::vector<FrameWord> expected;
  for (std::uint32_t cycle = 0; cycle < 13; ++cycle) {
    expected.push_back(ApplyChecksum(IdleFrame(ctl.state, cycle)));
  }
  std::vector<FrameWord> got;
  for (int b = 0; b < 13; ++b) got.push_back(Buffer(50 * (b + 1)));
  EXPECT_EQ(got, expected);
  EXPECT_EQ(ctl.state.IdleCycle, 0u);
}

TEST_F(BufferHandler, TheFreeRateOfTheNextCueGoesOutBehindTheCue) {
  SetCues({Cue(CueType::Rel, 0x0001, 0, 0, 0), Cue(CueType::Diss, 0x0001, 5, 0, 40)});
  Buffer(50);
  EXPECT_EQ(ctl.commands, (std::vector<std::string>{"M0001", "N05"}));
  Buffer(2000);
  EXPECT_EQ(ctl.commands, std::vector<std::string>{"I00010"});
}

}  // namespace
}  // namespace lumora
