// Paced sending of one cue in Play mode: NUL filler in front of the cue's
// commands, sized so that the controller acts on the cue's first command at
// the cue's moment. The dispatch queues a cue up to 3 s early; the filler
// stands for the time left, converted into bytes at the rate the transport
// really moves them: 9.6 bytes per 10 ms on a 9600-baud line, 9 bytes
// (poll slots) per 10 ms tick on the VEXIO card.
//
// The controller acts on a command when its CR has arrived, so the filler
// is shortened by what still lies between the end of the filler and that
// moment (the lead): the cue's bytes up to and including its first CR, and
// on the card eight slots more, so that the CR takes the first poll slot of
// the tick at which the clock reaches the cue. The card writes the nine
// bytes of a tick in one go and passes them on at the line's rate: the
// bytes in front of the CR leave in the tick before, and the CR is the
// first of its tick, not held up behind them.
//
// On a byte line whose writer keeps a slot schedule, and with the cue's
// moment known on CLOCK_MONOTONIC (the show clock's own ticks, whose times
// the clock library tells), the filler is counted from time instead: the
// CR goes into the byte slot whose beginning is nearest the cue's moment,
// at most half a byte (0.52 ms) away, the finest a 9600-baud line allows.
//
// On both transports the CR's moment is the moment its byte begins on the
// line, which is what the stand-in controller stamps: on the card the CR
// is the first byte of the tick at which the clock reaches the cue, and
// begins with that tick; on the line it begins within half a byte of the
// moment. A controller acts once the whole CR is in, one byte time after
// it began, the same on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "controller/controller_commands.h"
#include "show/cue_record.h"

namespace lumora {

// How a transport moves bytes, as far as the filler is concerned.
struct PacingRate {
  // Bytes the transport moves per 100 ms (ten clock ticks).
  int BytesPer100ms;
  // The lead counts the cue's bytes up to and including its first CR (a
  // byte line, where the CR arrives that many bytes after the filler ends).
  bool LeadToFirstCr;
  // Bytes added to the lead for a cue with a command, for the delay of the
  // transport itself.
  std::size_t TransportLead;
};
inline constexpr PacingRate SerialPacing{96, true, 0};
inline constexpr PacingRate CardPacing{90, true, 8};

// One byte slot at 9600 baud.
inline constexpr std::int64_t PacingByteNs = 1'000'000'000 / 960;

// Cues more than this many clock ticks ahead are not queued yet.
inline constexpr std::int32_t PacingLookAheadTicks = 300;
// At this many queued bytes no further cue is queued in this timer tick.
inline constexpr std::uint16_t PacingQueueLimit = 3000;
// The filler tops the queue up to at most this many bytes ...
inline constexpr std::uint16_t PacingFillTo = 2999;
// ... and is never longer than this.
inline constexpr std::size_t MaxFiller = 4000;

// The number of NUL bytes to queue in front of a cue due at cue_ticks when
// the clock shows clock_ticks (both in 10 ms units). queued is the transmit
// queue count on entry, queued_again the count read once more before the
// bounds are applied; lead is taken off the time left before the bounds.
// nullopt when the queue already holds 3000 bytes or more: the cue stays
// due for a later tick. Otherwise at least 1.
std::optional<std::size_t> FillerForCue(std::int64_t cue_ticks, std::int32_t clock_ticks, std::uint16_t queued,
                                        std::uint16_t queued_again, PacingRate rate, std::size_t lead);

// The filler from time on a byte line with a slot schedule: the cue is due
// at cue_ns, a byte queued now begins at next_slot_ns (both
// CLOCK_MONOTONIC); queued, queued_again and lead as above. The CR takes
// the slot nearest cue_ns; the same bounds apply.
std::optional<std::size_t> FillerForSlot(std::int64_t cue_ns, std::int64_t next_slot_ns, std::uint16_t queued,
                                         std::uint16_t queued_again, std::size_t lead);

// The lead of a cue whose encoded bytes are `bytes` (nothing when the
// projectors are inactive): 0 when the cue sends no command; otherwise, on
// CR, its bytes up to and including the first CR (0 without a CR), plus
// the transport's own lead.
std::size_t PacingLead(std::span<const std::uint8_t> bytes, PacingRate rate);

enum class PacedSend { Sent, QueueFull };

// Queues the filler for record n and then its commands (SendCue). The
// filler goes out even while the projectors are inactive (it only keeps
// time); the commands follow the "projectors active" rule of SendCue, and
// the mirror follows the cue either way. QueueFull: nothing was queued and
// the mirror is unchanged, the cue stays due. Without a transport the cue
// counts as sent and nothing happens. cue_ns: the cue's moment on
// CLOCK_MONOTONIC when the caller knows it; with a transport that tells
// its slot schedule the filler is then counted from time (FillerForSlot),
// otherwise from clock_ticks. read_counter: reads the counter clock_ticks
// came from; given, the filler is counted from a fresh reading taken
// together with the queue's count right before the write.
PacedSend SendPacedCue(ControllerLink& link, PacingRate rate, std::span<const CueRecord> records,
                       std::uint16_t cue_count, std::uint16_t n, std::int32_t clock_ticks,
                       std::optional<std::int64_t> cue_ns = std::nullopt,
                       const std::function<std::int32_t()>& read_counter = {});

}  // namespace lumora
