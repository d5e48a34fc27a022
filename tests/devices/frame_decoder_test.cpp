/*
 * Checks that frame bytes decode to a 32-bit word, two validity flags and a readable description.
 * One known frame is the fixed reference: the damage tests copy it, change single nibbles and look
 * at which flag drops. The parameterized test takes the long way round: command strings drive a
 * software controller, and the word it hands out gets its checksum, is encoded into a frame and
 * decoded again. The flags are independent, since a nibble that is no valid symbol clears one and
 * a valid but wrong symbol clears the other.
 */
#include "devices/frame_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "emuctl/soft_controller.h"

namespace lumora {
namespace {

using Frame = std::array<std::uint8_t, DataTrackFrameBytes>;

// The documented frame of the command R0001 (word 0x910090D0).
constexpr Frame FrameOfR0001 = {0x35, 0x55, 0x55, 0x55, 0x55, 0x35, 0x33, 0x35, 0x33, 0x55, 0x33, 0x33, 0x33,
                          0x33, 0x35, 0x33, 0x33, 0x35, 0x33, 0x55, 0x33, 0x33, 0x35, 0x35, 0x55};

// Logical bit i of a frame is nibble i (high nibble first).
void SetNibble(Frame& f, int i, int nibble) {
  // Two nibbles share a byte, so i = 18 and i = 19 both land in byte 9, in its high and its low
  // half.
  auto& b = f[static_cast<std::size_t>(i / 2)];
  // The mask keeps the neighbouring nibble. The value must fit in four bits, or in the odd case it
  // would spill into the other half.
  b = static_cast<std::uint8_t>(i % 2 == 0 ? (b & 0x0F) | nibble << 4 : (b & 0xF0) | nibble);
}
int GetNibble(const Frame& f, int i) {
  const auto b = f[static_cast<std::size_t>(i / 2)];
  return i % 2 == 0 ? b >> 4 : b & 0xF;
}
// Swaps the two valid symbols, 0x3 for a logical 0 and 0x5 for a logical 1. The nibble must
// already be one of them, since whatever is not 0x3 becomes 0x3.
void FlipLogicalBit(Frame& f, int i) { SetNibble(f, i, GetNibble(f, i) == 0x3 ? 0x5 : 0x3); }

TEST(FrameDecoder, ReadsTheDocumentedFrame) {
  const DecodedFrame d = DecodeFrame(FrameOfR0001);
  EXPECT_EQ(d.Word, 0x910090D0u);
  EXPECT_TRUE(d.SymbolsValid);
  EXPECT_TRUE(d.ChecksumValid);
  EXPECT_EQ(d.Description, "lamp state: lit A");
}

struct EncodedCase {
  std::vector<std::string> cmds;
  int idle_skip;  // -1: the last frame the commands queued; else the idle frame after skipping
  const char* description;
};

// GoogleTest finds this function through the namespace of its argument, so it must stay beside
// EncodedCase. Failures then print the description instead of raw bytes.
void PrintTo(const EncodedCase& c, std::ostream* os) { *os << c.description; }

// Frames from the software controller come back as the word it sent, valid,
// with a description that names what the word says.
class DecodesEncoderFrames : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(DecodesEncoderFrames, WordChecksAndDescription) {
  const auto& c = GetParam();
  SoftControllerState s;
  for (const auto& cmd : c.cmds) InterpretCommand(s, cmd);
  FrameWord sent = 0;
  if (c.idle_skip < 0) {
    // Without a queued frame the loop below would not run and a word of 0 would be tested instead.
    ASSERT_GT(s.QueueCount, 0);
    while (s.QueueCount > 0) sent = TakeNextFrameWord(s);
  } else {
    while (s.QueueCount > 0) TakeNextFrameWord(s);
    // The queue is empty by now, so these calls yield idle frames. A skip of 0 tests the first of
    // them.
    for (int i = 0; i < c.idle_skip; ++i) TakeNextFrameWord(s);
    sent = TakeNextFrameWord(s);
  }
  // The checksum goes in before the comparison value is fixed, because the decoder returns the
  // word with its checksum bits.
  sent = ApplyChecksum(sent);
  Frame frame{};
  EncodeFrame(sent, frame);

  const DecodedFrame d = DecodeFrame(frame);
  EXPECT_EQ(d.Word, sent);
  EXPECT_TRUE(d.SymbolsValid);
  EXPECT_TRUE(d.ChecksumValid);
  EXPECT_EQ(d.Description, c.description);
}

// The masks in the commands are hexadecimal with bit 0 as A, so 8001 gives A and P and 0044 gives
// C and G. Tray values are hexadecimal too: 4F is 79 and 33 is 51. Idle frames walk through the
// trays in pairs, which is why M and N, the seventh pair, need a skip of 6.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DecodesEncoderFrames,
    ::testing::Values(
        EncodedCase{{"R0001"}, -1, "lamp state: lit A"}, EncodedCase{{"R8001"}, 10, "lamp state (repeat): lit A P"},
        EncodedCase{{"N20", "H0003"}, -1, "toggle, rate 5: lit A B"},
        EncodedCase{{"I0001"}, -1, "dissolve, rate 9: lit A"}, EncodedCase{{"J000105"}, -1, "fade to 50 %, rate 9: A"},
        EncodedCase{{"J00033A"}, -1, "fade to 100 %, rate 2: A B"},
        EncodedCase{{"J000100"}, -1, "fade stop, rate 9: A"}, EncodedCase{{"K000123"}, -1, "pulse, dark 2 light 3: A"},
        EncodedCase{{"K0001"}, -1, "pulse, dark A light A: A"},
        EncodedCase{{"K0005", "L0001"}, -1, "pulse state: pulsing C"},
        EncodedCase{{"L0000"}, -1, "pulse state: pulsing none"}, EncodedCase{{"S0003"}, -1, "snap state: A B"},
        EncodedCase{{"\\8000"}, -1, "ESTB state: P"}, EncodedCase{{"P150"}, -1, "tray positions: A 0, B 80"},
        EncodedCase{{"OE05", "PF4F"}, -1, "tray positions: O 5, P 79"}, EncodedCase{{}, 0, "tray positions: A 0, B 0"},
        EncodedCase{{"OC33"}, 6, "tray positions: M 51, N 0"}, EncodedCase{{"N40"}, -1, "rate code 33, relays none"},
        EncodedCase{{"M0007"}, -1, "rate code 0, relays A B C"}, EncodedCase{{"M0001"}, -1, "rate code 0, relays A"},
        EncodedCase{{"NC7", "M0044"}, -1, "rate code 100, relays C G"},
        EncodedCase{{"Y12345"}, -1, "control telegram: protocol 1, data 23 45"}));

TEST(FrameDecoder, EverySingleBitErrorInTheWordFailsTheChecksum) {
  for (int bit = 0; bit < 32; ++bit) {
    Frame f = FrameOfR0001;
    // Word bit 31 - 8 * byte - ... : byte k of the word is character k + 1,
    // its bit b the logical bit 10 * (k + 1) + 1 + b.
    const int byte_from_top = (31 - bit) / 8;
    // Characters carry their data bits lowest first. Word bit 31 is bit 7 of the top byte and sits
    // at logical bit 10 + 1 + 7 = 18; word bit 0 sits at 40 + 1 + 0 = 41.
    const int bit_in_byte = bit % 8;
    FlipLogicalBit(f, 10 * (byte_from_top + 1) + 1 + bit_in_byte);
    const DecodedFrame d = DecodeFrame(f);
    // The flipped nibble is still a valid symbol, so only the checksum can reveal the error.
    EXPECT_TRUE(d.SymbolsValid) << bit;
    EXPECT_EQ(d.Word, 0x910090D0u ^ (1u << bit)) << bit;
    EXPECT_FALSE(d.ChecksumValid) << bit;
    EXPECT_NE(d.Description.find("[bad checksum]"), std::string::npos) << bit;
  }
}

// A character is ten logical bits: a start bit 0x3, eight data bits and a stop bit 0x5. The
// preamble is the first character and must hold 0x5 in its data bits, so even a valid 0x3 there
// counts as damage.
TEST(FrameDecoder, DamagedSymbolsAreReported) {
  const struct {
    const char* what;
    int logical_bit;
    int nibble;
  } cases[] = {
      {"nibble neither 0x3 nor 0x5 in a data bit", 12, 0x7},
      {"nibble 0x0", 47, 0x0},
      {"start bit of the preamble", 0, 0x5},
      {"start bit of the third character", 20, 0x5},
      {"stop bit of the last character", 49, 0x3},
      {"stop bit of the preamble", 9, 0x3},
      {"data bit of the preamble", 4, 0x3},
  };
  for (const auto& c : cases) {
    Frame f = FrameOfR0001;
    SetNibble(f, c.logical_bit, c.nibble);
    const DecodedFrame d = DecodeFrame(f);
    EXPECT_FALSE(d.SymbolsValid) << c.what;
    EXPECT_NE(d.Description.find("[damaged symbols]"), std::string::npos) << c.what;
  }
  // Damage outside the word leaves the word and its checksum readable.
  Frame f = FrameOfR0001;
  // Logical bit 4 belongs to the preamble, while the word is read from bits 11 to 48.
  SetNibble(f, 4, 0x3);
  EXPECT_EQ(DecodeFrame(f).Word, 0x910090D0u);
  EXPECT_TRUE(DecodeFrame(f).ChecksumValid);

  const Frame silence{};
  EXPECT_FALSE(DecodeFrame(silence).SymbolsValid);
}

TEST(FrameDecoder, UnknownKindsAreNamed) {
  // The top four bits select the kind. DescribeFrameWord takes a bare word, so no symbol or
  // checksum remark is expected in the text.
  EXPECT_EQ(DescribeFrameWord(0x70000000), "unknown kind 7");
  EXPECT_FALSE(InterpretFrameWord(0x00000000).KnownKind);
  // Tray bytes outside 1..81 cannot be positions.
  EXPECT_EQ(DescribeFrameWord(0xE2005300), "tray positions: A ?, B ?");
}

}  // namespace
}  // namespace lumora
