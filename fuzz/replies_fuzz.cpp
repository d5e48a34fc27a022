// libFuzzer target for the parser of the controller's replies: any byte
// stream, in any split, with any clock source.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controller/replies.h"
#include "show/show_time.h"

namespace {

class FuzzClock final : public lumora::ReplyClock {
 public:
  std::int32_t counter = 0;
  std::uint8_t source = 0;
  std::int32_t ReadCounter() override { return counter; }
  void SetClock(std::int32_t t) override {
    counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(lumora::CounterOfShowTime(t)));
  }
  std::uint8_t CurrentClockSource() override { return source; }
  void SetCounter(std::int32_t c) override { counter = c; }
  // The on state follows the counter's lowest bit, so setting the counter can also switch the
  // clock: 6 reads as off, 7 as on.
  bool ClockOn() override { return (counter & 1) != 0; }
  void FlagTimecodeJump() override {}
};

class QuietMessages final : public lumora::MessageBoxService {
 public:
  lumora::MsgAnswer ShowMessage(lumora::MsgKind, lumora::MsgButtons, const std::string& text) override {
    // A message without text counts as a failure; any other is answered Ok at once, so parsing
    // never waits for a user.
    if (text.empty()) __builtin_trap();
    return lumora::MsgAnswer::Ok;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without this return, data[0] below would be read from an empty input.
  if (size == 0) return 0;
  lumora::ControllerReplies replies;
  lumora::HardwareIdentity hw;
  FuzzClock clock;
  // The low two bits pick source 0 to 3, so 0xFE gives 2; the replies start at the second byte.
  clock.source = data[0] & 3;
  QuietMessages messages;
  lumora::ReplyContext ctx{replies, hw, clock, messages, lumora::UiLanguage::German};
  for (std::size_t i = 1; i < size; ++i) lumora::ParseReplyByte(ctx, data[i]);
  // Tested once, after the last byte: 255 characters pass, 256 trap.
  if (hw.LastHardwareText.size() > 255) __builtin_trap();
  return 0;
}
