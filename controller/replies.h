// The controller's replies: clock steps ('.' and ','), absolute time code
// (Z) and identification (G), parsed byte by byte from the line.
//
// The controller sends one '.' per 1/20 s of its show clock; ReceivedTime
// counts them and Z replies set it outright. After each, the program's
// clock is pulled into step: it may run up to 3 s ahead of the controller,
// never behind. The parser's state survives between calls, so a reply may
// arrive split over several timer ticks.
#pragma once

#include <cstdint>

#include "base/ui_language.h"
#include "base/ui_services.h"
#include "controller/hardware_identity.h"
#include "controller/show_clock.h"
#include "controller/transport.h"

namespace lumora {

// The show clock as the reply parser needs it: besides reading the counter
// and the clock source it sets the counter without jump detection
// (SETTIMECODE), asks whether the clock runs (GETCLKON), and raises the
// time-code jump flag that the display timer reports and clears.
class ReplyClock : public ShowClock {
 public:
  virtual void SetCounter(std::int32_t counter) = 0;
  virtual bool ClockOn() = 0;
  virtual void FlagTimecodeJump() = 0;
};

struct ReplyParserState {
  char Kind = 0;  // 'G', 'Z' or 0 for none
  std::uint32_t Value = 0;
  // Saturates instead of wrapping, so that an endless run of digits can
  // never pass for a short reply.
  std::uint16_t Digits = 0;
};

// Program-wide reply state, owned by the application.
struct ControllerReplies {
  // The controller's show time from its clock steps and Z replies. The
  // clock reset sets it to 0.
  std::int32_t ReceivedTime = 0;
  ReplyParserState Parser;
  // Set while the memory functions read the line themselves.
  bool Paused = false;
  // Set while TC ext follows an LTC input: the controller's Z replies and
  // clock steps then move nothing under TC ext, so that two time codes
  // never pull the clock against each other.
  bool TimecodeFromLtc = false;
};

struct ReplyContext {
  ControllerReplies& Replies;
  HardwareIdentity& Hardware;
  ReplyClock& Clock;
  MessageBoxService& Messages;
  UiLanguage Language;
};

// Feeds one received byte to the parser.
void ParseReplyByte(ReplyContext& ctx, std::uint8_t byte);

// Reads exactly count bytes from the transport and parses them. Does
// nothing when count < 1 or while the replies are paused.
void CommReceive(ReplyContext& ctx, ControllerTransport& transport, int count);

// The count the display timer hands to CommReceive: on the card whatever
// is waiting, on a serial port only more than two bytes (else 0).
int ReplyPollCount(bool vexio_active, std::uint16_t waiting);

// A full time-code message of `steps` ShowTime steps, whoever sent it (a Z
// reply, an LTC frame): a move of more than 10 steps from ReceivedTime
// raises the jump flag, ReceivedTime takes the value, the clock correction
// follows. The caller has checked that the clock source takes time code.
void TakeFullTimecode(ControllerReplies& replies, ReplyClock& clock, std::int64_t steps);

// The clock correction: the counter is set to ReceivedTime when it is
// behind it or more than 300 ticks (3 s) ahead.
void ResyncClock(ControllerReplies& replies, ReplyClock& clock);

// The about-box text for a type and version; `previous` when the type
// names no text of its own (0 and 9..15).
std::string HardwareText(std::uint16_t type, std::uint16_t version, std::uint16_t vexio_card_number,
                         const std::string& previous);
// Versions below this warn the user. Types 9..15 are newer than every
// table we know and do not warn.
std::uint16_t MinimumHardwareVersion(std::uint16_t type);
// "Your Hardware revision works not good together ..." in the language.
const char* HardwareVersionWarning(UiLanguage language);

}  // namespace lumora
