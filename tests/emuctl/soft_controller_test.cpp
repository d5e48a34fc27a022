#include "emuctl/soft_controller.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace lumora {
namespace {

// Runs the commands on a fresh state and returns every frame word they
// queued, oldest first (draining the queue).
std::vector<FrameWord> QueuedBy(SoftControllerState& s, const std::vector<std::string>& cmds) {
  for (const auto& c : cmds) InterpretCommand(s, c);
  std::vector<FrameWord> out;
  while (s.QueueCount > 0) out.push_back(TakeNextFrameWord(s));
  return out;
}

std::string Hex32(FrameWord w) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", w);
  return buf;
}

TEST(ProjectorNibbles, PlacesEachGroupInTheLowNibbleOfItsByte) {
  EXPECT_EQ(ProjectorNibbles(0x0001), 0x01000000u);  // A
  EXPECT_EQ(ProjectorNibbles(0x0008), 0x08000000u);  // D
  EXPECT_EQ(ProjectorNibbles(0x0010), 0x00010000u);  // E
  EXPECT_EQ(ProjectorNibbles(0x0100), 0x00000100u);  // I
  EXPECT_EQ(ProjectorNibbles(0x1000), 0x00000001u);  // M
  EXPECT_EQ(ProjectorNibbles(0x8000), 0x00000008u);  // P
  EXPECT_EQ(ProjectorNibbles(0xFFFF), 0x0F0F0F0Fu);
  EXPECT_EQ(ProjectorNibbles(0), 0u);
}

struct CommandCase {
  const char* text;
  bool queues;
  FrameWord word;
};

// Short readable names for the parameterised cases (ctest lists them).
std::string Readable(const std::string& cmd) {
  if (cmd.empty()) return "(empty)";
  std::string out;
  for (char c : cmd) out += c == '\\' ? std::string("backslash") : std::string(1, c);
  return out;
}

void PrintTo(const CommandCase& c, std::ostream* os) { *os << Readable(c.text); }

// One command on a fresh state: the frame word it queues, or none.
class SingleCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(SingleCommand, QueuesItsFrame) {
  const auto& c = GetParam();
  SoftControllerState s;
  const auto words = QueuedBy(s, {c.text});
  if (!c.queues) {
    EXPECT_TRUE(words.empty()) << c.text << " queued " << Hex32(words.front());
    return;
  }
  ASSERT_EQ(words.size(), 1u) << c.text;
  EXPECT_EQ(Hex32(words[0]), Hex32(c.word)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(EmuctlCommands, SingleCommand,
                         ::testing::Values(
                             // Lamp, snap and ESTB states.
                             CommandCase{"R0001", true, 0x91009000}, CommandCase{"R8000", true, 0x90009008},
                             CommandCase{"RFFFF", true, 0x9F0F9F0F}, CommandCase{"R000a", true, 0x9A009000},
                             CommandCase{"R00G1", true, 0x91009000},  // non-hex counts as 0
                             CommandCase{"S0010", true, 0xC0E1C000}, CommandCase{"\\0100", true, 0xC0E0D100},
                             // Pulses: both digits 0 become 10 each; one digit 0 stays 0.
                             CommandCase{"L0000", true, 0xDFDFDF0F}, CommandCase{"K0001", true, 0x41A0A000},
                             CommandCase{"K000123", true, 0x41302000}, CommandCase{"K000102", true, 0x41200000},
                             // Toggles: rate digit from the table, or the free rate (NRate 0: 9).
                             CommandCase{"H0001", true, 0x11009000}, CommandCase{"H00035", true, 0x13003000},
                             CommandCase{"H0001F", true, 0x11005000}, CommandCase{"I0001", true, 0x21009000},
                             // Fades carry the mask, not the lamp state; level 0 lights nothing.
                             CommandCase{"J000100", true, 0x31009000}, CommandCase{"J000105", true, 0x31509000},
                             CommandCase{"J00013A", true, 0x31A02000},
                             // Free rate and relays.
                             CommandCase{"N05", true, 0xF0003000}, CommandCase{"N0F", true, 0xF0007000},
                             CommandCase{"N10", true, 0xF0009000}, CommandCase{"N40", true, 0xF0201000},
                             CommandCase{"NC7", true, 0xF0604000},  // 199: code 100 = 0x64
                             CommandCase{"NC8", true, 0xF0000000}, CommandCase{"M000F", true, 0xF7000000},
                             CommandCase{"M0001", true, 0xF4000000}, CommandCase{"M8888", true, 0xF0000000},
                             // Direct data and tray positions.
                             CommandCase{"Y12345", true, 0xB1234500}, CommandCase{"P150", true, 0xE2015100},
                             CommandCase{"PF22", true, 0xE1012300},
                             CommandCase{"P0FF", true, 0xE20D0100},  // 255 travels as 255 mod 81 + 1
                             // No frame.
                             CommandCase{"O0A1", false, 0}, CommandCase{"Q", false, 0}, CommandCase{"Z1234", false, 0},
                             CommandCase{"", false, 0}, CommandCase{"T12345", false, 0}, CommandCase{"G412", false, 0},
                             CommandCase{"[012", false, 0}, CommandCase{"r0001", false, 0}));

struct SequenceCase {
  std::vector<std::string> cmds;
  FrameWord last_word;
};

void PrintTo(const SequenceCase& c, std::ostream* os) {
  for (const auto& cmd : c.cmds) *os << Readable(cmd) << (&cmd == &c.cmds.back() ? "" : ",");
}

// Commands whose frame depends on what came before; only the last frame is
// checked.
class CommandSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(CommandSequence, LastFrameReflectsEarlierState) {
  const auto& c = GetParam();
  SoftControllerState s;
  const auto words = QueuedBy(s, c.cmds);
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(Hex32(words.back()), Hex32(c.last_word)) << c.cmds.back();
}

INSTANTIATE_TEST_SUITE_P(EmuctlSequences, CommandSequence,
                         ::testing::Values(
                             // Free rate 32 still has a table entry (5); 34 falls back to D.
                             SequenceCase{{"N20", "H0003"}, 0x13005000}, SequenceCase{{"N22", "H0003"}, 0x1300D000},
                             SequenceCase{{"N05", "H0001"}, 0x1100D000},
                             // An explicit digit wins over the free rate.
                             SequenceCase{{"N22", "H00035"}, 0x13003000},
                             // H toggles and reports the whole lamp state.
                             SequenceCase{{"R0002", "H0003"}, 0x11009000}, SequenceCase{{"R0001", "I0003"}, 0x22009000},
                             // J and K report the projectors of the command, not the lamps or
                             // pulses already running (B lit, A and B pulsing).
                             SequenceCase{{"R0002", "J000105"}, 0x31509000},
                             SequenceCase{{"K0003", "K0004"}, 0x44A0A000},
                             // A tray stored beyond 80 still advances in the ring: (255 + 1) mod 81
                             // = 13, which travels as 14.
                             SequenceCase{{"O0FF", "R0001", "I0001", "P100"}, 0xE20E0100},
                             // L clears from the running pulses; the frame inverts the nibbles.
                             SequenceCase{{"K0003", "L0001"}, 0xDDDFDF0F},
                             // The relay frame carries the free rate.
                             SequenceCase{{"N40", "M000F"}, 0xF7201000},
                             // O only stores; the next P of the pair sends both positions (0xA1 = 161
                             // travels as 161 mod 81 + 1 = 81).
                             SequenceCase{{"O0A1", "P100"}, 0xE2510100}));

TEST(SoftController, DissolveAdvancesOnlyProjectorsThatGoDark) {
  SoftControllerState s;
  InterpretCommand(s, "O050");  // A at 80: the advance wraps to 0
  InterpretCommand(s, "O107");
  InterpretCommand(s, "R0001");
  InterpretCommand(s, "I0003");  // A goes dark, B comes up
  EXPECT_EQ(s.LampState, 0x0002);
  EXPECT_EQ(s.TrayPositions[0], 0);
  EXPECT_EQ(s.TrayPositions[1], 7);
  InterpretCommand(s, "I0002");  // B goes dark now
  EXPECT_EQ(s.TrayPositions[1], 8);
  EXPECT_EQ(s.LampState, 0);
}

TEST(SoftController, FadeLightsOnlyWithALevel) {
  SoftControllerState s;
  InterpretCommand(s, "J000100");
  EXPECT_EQ(s.LampState, 0);
  InterpretCommand(s, "J000105");
  EXPECT_EQ(s.LampState, 0x0001);
}

TEST(SoftController, MConvertsRelaysToFrameOrder) {
  const struct {
    const char* cmd;
    std::uint16_t relays;
  } cases[] = {{"M000F", 0x0007}, {"M0001", 0x0004}, {"M0004", 0x0001},
               {"M0002", 0x0002}, {"M7777", 0x7777}, {"M8888", 0x0000}};
  for (const auto& c : cases) {
    SoftControllerState s;
    InterpretCommand(s, c.cmd);
    EXPECT_EQ(s.RelayState, c.relays) << c.cmd;
  }
}

TEST(SoftController, ReadsNoMoreThanTenCharacters) {
  SoftControllerState s;
  InterpretCommand(s, "R00011234567890");
  EXPECT_EQ(std::string(s.CommandText.data(), s.CommandText.size()), "R000112345");
  InterpretCommand(s, std::string_view("H00\0"
                                       "15",
                                       6));  // stops at the NUL
  EXPECT_EQ(std::string(s.CommandText.data(), 4), std::string("H00\0", 4));
  EXPECT_EQ(s.CommandText[4], '\0');
}

TEST(FrameChecksum, MakesTheByteSumNibblesAddToSixteen) {
  EXPECT_EQ(Hex32(ApplyChecksum(0x91009000)), "0x910090D0");
  EXPECT_EQ(Hex32(ApplyChecksum(0xE2010100)), "0xE20101E0");
  EXPECT_EQ(Hex32(ApplyChecksum(0x910090F7)), "0x91009067");  // old bits 4..7 replaced
  EXPECT_EQ(Hex32(ApplyChecksum(0x00000000)), "0x00000000");
  // Every word: only bits 4..7 change, and the receiver's rule holds.
  std::uint32_t w = 12345;
  for (int i = 0; i < 2000; ++i) {
    w = w * 1664525u + 1013904223u;
    const FrameWord c = ApplyChecksum(w);
    EXPECT_EQ(c & ~0xF0u, w & ~0xF0u);
    const std::uint32_t sum = ((c >> 24) + (c >> 16) + (c >> 8) + c) & 0xFF;
    EXPECT_EQ((sum % 16 + sum / 16) % 16, 0u) << Hex32(w);
  }
}

TEST(DataTrackFrame, R0001GivesTheDocumentedFrame) {
  SoftControllerState s;
  InterpretCommand(s, "R0001");
  std::array<std::uint8_t, DataTrackFrameBytes> frame{};
  NextDataTrackFrame(s, frame);
  const std::array<std::uint8_t, DataTrackFrameBytes> expected = {0x35, 0x55, 0x55, 0x55, 0x55, 0x35, 0x33, 0x35, 0x33,
                                                                  0x55, 0x33, 0x33, 0x33, 0x33, 0x35, 0x33, 0x33, 0x35,
                                                                  0x33, 0x55, 0x33, 0x33, 0x35, 0x35, 0x55};
  EXPECT_EQ(frame, expected);
}

TEST(DataTrackFrame, EveryNibbleIsOneLogicalBit) {
  // Reading each nibble as a bit (0x3 = 0, 0x5 = 1) gives asynchronous
  // characters: start 0, eight data bits LSB first, stop 1.
  std::uint32_t w = 99;
  for (int i = 0; i < 500; ++i) {
    w = w * 1664525u + 1013904223u;
    std::array<std::uint8_t, DataTrackFrameBytes> frame{};
    EncodeFrame(w, frame);
    std::vector<int> bits;
    for (auto b : frame) {
      for (int nib : {b >> 4, b & 0xF}) {
        ASSERT_TRUE(nib == 0x3 || nib == 0x5) << Hex32(w);
        bits.push_back(nib == 0x5);
      }
    }
    ASSERT_EQ(bits.size(), 50u);
    std::uint32_t got = 0;
    for (int ch = 0; ch < 5; ++ch) {
      const int* c = &bits[10 * ch];
      EXPECT_EQ(c[0], 0);
      EXPECT_EQ(c[9], 1);
      std::uint32_t v = 0;
      for (int k = 0; k < 8; ++k) v |= static_cast<std::uint32_t>(c[1 + k]) << k;
      if (ch == 0) {
        EXPECT_EQ(v, 0xFFu);  // the preamble
      } else {
        got = got << 8 | v;
      }
    }
    EXPECT_EQ(got, w);
  }
}

TEST(EmuctlIdleSequence, ThirteenFramesRepeatTheWholeState) {
  SoftControllerState s;
  QueuedBy(s, {"O012", "O150", "OF05", "S0001", "N40", "M0001", "R8001", "K0004"});
  const FrameWord expected[] = {
      0xE2135100,  // A 18, B 80
      0xE3010100, 0xE4010100, 0xE5010100, 0xE6010100, 0xE7010100, 0xE0010100,
      0xE1010600,              // O 0, P 5
      0xC1E0C000,              // snap A
      0xF4201000,              // rate 33, relay A
      0x9100A008, 0x9100A008,  // lamps A and P
      0xDBDFDF0F,              // pulse C
  };
  for (const FrameWord e : expected) EXPECT_EQ(Hex32(TakeNextFrameWord(s)), Hex32(e));
  EXPECT_EQ(Hex32(TakeNextFrameWord(s)), "0xE2135100");  // and round again
}

TEST(EmuctlIdleSequence, PausesWhileQueuedFramesGoOut) {
  SoftControllerState s;
  for (int i = 0; i < 3; ++i) TakeNextFrameWord(s);
  InterpretCommand(s, "R0000");
  EXPECT_EQ(Hex32(TakeNextFrameWord(s)), "0x90009000");
  EXPECT_EQ(Hex32(TakeNextFrameWord(s)), "0xE5010100");  // idle goes on with pair G/H
}

TEST(EmuctlFrameQueue, KeepsOrderAcrossTheRingsWrap) {
  SoftControllerState s;
  for (int i = 0; i < 100; ++i) QueueFrame(s, 0x90000000u + static_cast<FrameWord>(i));
  for (int i = 0; i < 100; ++i) TakeNextFrameWord(s);
  for (int i = 0; i < 60; ++i) QueueFrame(s, 0xA0000000u + static_cast<FrameWord>(i));
  EXPECT_EQ(s.QueueWrite, (100 + 60) % 128);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(TakeNextFrameWord(s), 0xA0000000u + i);
  EXPECT_EQ(s.QueueCount, 0);
  EXPECT_EQ(s.QueueRead, s.QueueWrite);
}

TEST(EmuctlFrameQueue, AFrameBeyond128IsDroppedAndTheQueueStaysConsistent) {
  SoftControllerState s;
  InterpretCommand(s, "R0000");  // start off the ring's zero index
  TakeNextFrameWord(s);
  char cmd[8];
  for (int i = 1; i <= 130; ++i) {
    std::snprintf(cmd, sizeof cmd, "R%04X", i);
    InterpretCommand(s, cmd);
  }
  EXPECT_EQ(s.QueueCount, 128);
  EXPECT_EQ(s.QueueRead, s.QueueWrite);
  // The dropped commands still changed the state.
  EXPECT_EQ(s.LampState, 130);
  for (int i = 1; i <= 128; ++i) {
    ASSERT_EQ(Hex32(TakeNextFrameWord(s)), Hex32(0x90009000u + ProjectorNibbles(static_cast<std::uint16_t>(i))));
  }
  EXPECT_EQ(s.QueueCount, 0);
  // Empty again: the idle sequence from its start, then a new frame queues.
  EXPECT_EQ(Hex32(TakeNextFrameWord(s)), "0xE2010100");
  InterpretCommand(s, "S0001");
  EXPECT_EQ(s.QueueCount, 1);
  EXPECT_EQ(Hex32(TakeNextFrameWord(s)), "0xC1E0C000");
}

TEST(SoftController, ResetReturnsToTheStateAtLoad) {
  SoftControllerState s;
  QueuedBy(s, {"P150", "R0001", "N40", "K0001", "S0003", "\\0001", "M0007"});
  InterpretCommand(s, "R0001");  // leave one frame waiting
  TakeNextFrameWord(s);          // and move the idle sequence on
  TakeNextFrameWord(s);
  ResetSoftController(s);
  const SoftControllerState fresh;
  EXPECT_EQ(s.TrayPositions, fresh.TrayPositions);
  EXPECT_EQ(s.LampState | s.SnapState | s.EstbState | s.PulseState | s.RelayState, 0);
  EXPECT_EQ(s.NRate, 0);
  EXPECT_EQ(s.NRateCode, 0);
  EXPECT_EQ(s.IdleCycle, 0u);
  EXPECT_EQ(s.QueueCount, 0);
  EXPECT_EQ(s.QueueRead, 0);
  EXPECT_EQ(s.QueueWrite, 0);
}

}  // namespace
}  // namespace lumora
