// libemuctl.so through its exported functions: the one library state, the
// caller-owned buffers and the edges of the C interface.
#include "emuctl/emuctl.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

extern "C" {
void EmuctlFrameFromC(const char* command, uint8_t* frame);
unsigned EmuctlVersionFromC(void);
}

namespace {

using Frame = std::array<std::uint8_t, EMUCTL_FRAME_SIZE>;

// The frame of the word 0x910090D0 (R0001 with its checksum).
constexpr Frame R0001Frame = {0x35, 0x55, 0x55, 0x55, 0x55, 0x35, 0x33, 0x35, 0x33, 0x55, 0x33, 0x33, 0x33,
                               0x33, 0x35, 0x33, 0x33, 0x35, 0x33, 0x55, 0x33, 0x33, 0x35, 0x35, 0x55};
// The frame of the word 0xE20101E0: the idle position frame of A/B at 0.
constexpr Frame IdleABFrame = {0x35, 0x55, 0x55, 0x55, 0x55, 0x33, 0x53, 0x33, 0x55, 0x55, 0x35, 0x33, 0x33,
                                0x33, 0x35, 0x35, 0x33, 0x33, 0x33, 0x35, 0x33, 0x33, 0x33, 0x55, 0x55};

TEST(EmuctlAbi, VersionIs97) {
  EXPECT_EQ(EMUCTL_VERSION(), 97);
  EXPECT_EQ(EmuctlVersionFromC(), 97u);
}

TEST(EmuctlAbi, CommandThenFrameFromC) {
  Frame f{};
  EmuctlFrameFromC("R0001", f.data());
  EXPECT_EQ(f, R0001Frame);
}

TEST(EmuctlAbi, InitDiscardsWaitingFramesAndRestartsTheIdleSequence) {
  EMUCTL_CMD("P150");
  EMUCTL_CMD("R0001");
  EMUCTL_INIT();
  Frame f{};
  EMUCTL_GET25(f.data());
  EXPECT_EQ(f, IdleABFrame);
}

TEST(EmuctlAbi, NullPointersDoNothing) {
  EMUCTL_INIT();
  EMUCTL_CMD(nullptr);
  EMUCTL_CMD("R0001");
  EMUCTL_GET25(nullptr);  // must not take the waiting frame
  Frame f{};
  EMUCTL_GET25(f.data());
  EXPECT_EQ(f, R0001Frame);
}

TEST(EmuctlAbi, ReadsAtMostTenCharactersOfAnUnterminatedText) {
  // Exactly ten bytes and no terminator: reading past them would be caught
  // by the address sanitizer.
  EMUCTL_INIT();
  auto text = std::make_unique<char[]>(10);
  std::copy_n("R00011111X", 10, text.get());
  EMUCTL_CMD(text.get());
  Frame f{};
  EMUCTL_GET25(f.data());
  EXPECT_EQ(f, R0001Frame);
}

}  // namespace
