/*
 * Turns the bytes from the controller into clock corrections and a hardware identity.
 * ReplyPollCount decides how many waiting bytes CommReceive is to read, and ParseReplyByte acts on
 * clock steps at once but collects a Z or G reply until its carriage return. Time code goes to
 * ReceivedTime first and from there to the counter through ResyncClock. The parser state,
 * ReceivedTime and the LTC flag live in ControllerReplies, so they last between calls.
 */
#include "controller/replies.h"

#include <cstdio>
#include <cstdlib>

#include "base/hex_digits.h"
#include "show/clock_source.h"
#include "show/show_time.h"

namespace lumora {

namespace {

constexpr std::uint8_t CR = 0x0D;
constexpr std::int32_t ClockAheadLimit = 300;  // ticks the local clock may lead

// A 64-bit result narrowed to the 32-bit value the clock holds; garbage on
// the line gives a garbage time, never undefined arithmetic.
std::int32_t Narrow32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// TC ext that follows LTC leaves the controller's time code aside.
bool LtcHasTheClock(ReplyContext& ctx) {
  return ctx.Replies.TimecodeFromLtc && ctx.Clock.CurrentClockSource() == ClockSourceTcExt;
}

// The digits are hexadecimal and a step is 1/20 s: Z003C is 60 seconds, 1200 steps, and Z00258 is
// 600 tenths, also 1200.
void HandleZ(ReplyContext& ctx) {
  if (!TakesTimecode(ctx.Clock.CurrentClockSource()) || LtcHasTheClock(ctx)) return;
  const ReplyParserState& p = ctx.Replies.Parser;
  // Four digits count whole seconds, any other number tenths.
  TakeFullTimecode(ctx.Replies, ctx.Clock, static_cast<std::int64_t>(p.Value) * (p.Digits == 4 ? 20 : 2));
}

// The first digit is the type, the rest the version, all hexadecimal: G8068 has four digits, so
// scale is 4096, the type 8 and the version 104, which just passes without a warning. A lone digit
// is a type with version 0.
void HandleG(ReplyContext& ctx) {
  const ReplyParserState& p = ctx.Replies.Parser;
  unsigned versionDigits = p.Digits == 0 ? 0u : p.Digits - 1u;
  std::uint32_t type = 0;
  std::uint32_t version = p.Value;
  // With eight or more version digits the type digit has been shifted out
  // of the 32-bit value: the reply counts as type 0.
  if (versionDigits < 8) {
    // The shift is at most 28 bits here; 32 would be undefined.
    std::uint32_t scale = 1u << (4 * versionDigits);
    type = p.Value / scale;
    version = p.Value % scale;
  }
  HardwareIdentity& hw = ctx.Hardware;
  hw.HardwareType = static_cast<std::uint16_t>(type);
  hw.HardwareVersion = static_cast<std::uint16_t>(version);
  hw.LastHardwareText = HardwareText(hw.HardwareType, hw.HardwareVersion, hw.VexioCardNumber, hw.LastHardwareText);
  // A controller that names no type (0) always gets the warning, even
  // with the highest version a 16-bit value can carry.
  if (hw.HardwareType == 0 || hw.HardwareVersion < MinimumHardwareVersion(hw.HardwareType)) {
    ctx.Messages.ShowMessage(MsgKind::Information, MsgButtons::Ok, HardwareVersionWarning(ctx.Language));
  }
}

// 104 in hundredths gives 1.04, with the zero kept; 27 in tenths gives 2.7.
std::string Versioned(const char* name, std::uint16_t v, bool hundredths) {
  char text[64];
  if (hundredths) {
    std::snprintf(text, sizeof text, "%s Vers:  %1d.%2.2d", name, v / 100, v % 100);
  } else {
    std::snprintf(text, sizeof text, "%s Vers:  %1d.%1d", name, v / 10, v % 10);
  }
  return text;
}

}  // namespace

void TakeFullTimecode(ControllerReplies& replies, ReplyClock& clock, std::int64_t steps) {
  // Compared before ReceivedTime is overwritten, and in 64 bits, so that a large reply value
  // cannot overflow the difference.
  if (std::llabs(steps - replies.ReceivedTime) > JumpSteps) clock.FlagTimecodeJump();
  replies.ReceivedTime = Narrow32(steps);
  ResyncClock(replies, clock);
}

std::string HardwareText(std::uint16_t type, std::uint16_t v, std::uint16_t vexio_card_number,
                         const std::string& previous) {
  switch (type) {
    case 1: return "RDA-1200";
    case 2: return "RDB-0600";
    case 3: return v != 0 ? Versioned("KV-BASE", v, false) : "KV-BASE / KV-Mini";
    case 4: return VexioCardText(vexio_card_number);
    case 5: return v != 0 ? Versioned("KV-DISC", v, false) : "<Hardware unknown>";
    case 6: return v != 0 ? Versioned("KV-MAXI", v, false) : "<Hardware unknown>";
    case 7: return v != 0 ? Versioned("MARLIN", v, true) : "MARLIN Vers. <unknown>";
    case 8: return v != 0 ? Versioned("OSPREY", v, true) : "OSPREY Vers. <unknown>";
    default: return previous;
  }
}

// Types without a limit get 0, which no version is below, so 1, 2 and 4 never warn.
std::uint16_t MinimumHardwareVersion(std::uint16_t type) {
  switch (type) {
    case 0: return 65535;
    case 3: return 12;
    case 5: return 18;
    case 6: return 27;
    case 7: return 76;
    case 8: return 104;
    default: return 0;
  }
}

const char* HardwareVersionWarning(UiLanguage language) {
  return PickText(language,
                  "Die Version Ihrer Hardware arbeitet nicht korrekt\rmit Lumora 3.2 zusammen. Bitte updaten !",
                  "Your Hardware revision works not good together\rwith Lumora 3.2. Please update your hardware!",
                  "Die hardware versie werkt niet goed samen met Lumora 3.2\rZorg s.v.p. voor een update !");
}

void ResyncClock(ControllerReplies& replies, ReplyClock& clock) {
  std::int64_t t = CounterOfShowTime(replies.ReceivedTime);
  std::int64_t c = clock.ReadCounter();
  // With t = 6000 a counter from 6000 to 6300 stays; 5999 and 6301 are both set to 6000.
  if (t <= c && c <= t + ClockAheadLimit) return;
  clock.SetCounter(Narrow32(t));
}

// Clock steps leave the parser state alone, so one may arrive in the middle of a Z or G reply.
// Bytes that match no branch are ignored and do not end a reply.
void ParseReplyByte(ReplyContext& ctx, std::uint8_t b) {
  ReplyParserState& p = ctx.Replies.Parser;
  if (b == '.') {
    if (LtcHasTheClock(ctx)) return;
    ctx.Replies.ReceivedTime = Narrow32(static_cast<std::int64_t>(ctx.Replies.ReceivedTime) + 1);
    ResyncClock(ctx.Replies, ctx.Clock);
  } else if (b == ',') {
    // A comma counts only while the clock runs, and it does not correct the counter itself; that
    // waits for the next '.' or Z.
    if (ctx.Clock.ClockOn() && !LtcHasTheClock(ctx))
      ctx.Replies.ReceivedTime = Narrow32(static_cast<std::int64_t>(ctx.Replies.ReceivedTime) + 1);
  } else if (b == 'G' || b == 'Z') {
    p = ReplyParserState{static_cast<char>(b), 0, 0};
  } else if (int d = UpperHexDigitValue(static_cast<char>(b)); d >= 0) {
    p.Value = p.Value * 16u + static_cast<std::uint32_t>(d);
    if (p.Digits < 0xFFFF) ++p.Digits;
  } else if (b == CR) {
    if (p.Kind == 'Z') HandleZ(ctx);
    if (p.Kind == 'G') HandleG(ctx);
    // A second carriage return then does nothing; Value and Digits are cleared by the next G or Z.
    p.Kind = 0;
  }
}

void CommReceive(ReplyContext& ctx, ControllerTransport& transport, int count) {
  if (count < 1 || ctx.Replies.Paused) return;
  for (int i = 0; i < count; ++i) ParseReplyByte(ctx, transport.ReadByte());
}

int ReplyPollCount(bool vexio_active, std::uint16_t waiting) {
  if (vexio_active) return waiting;
  return waiting > 2 ? waiting : 0;
}

}  // namespace lumora
