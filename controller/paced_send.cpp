#include "controller/paced_send.h"

#include <algorithm>
#include <array>

#include "controller/memory_transport.h"
#include "show/show_time.h"

namespace lumora {

std::optional<std::size_t> FillerForCue(std::int64_t cue_ticks, std::int32_t clock_ticks, std::uint16_t queued,
                                        std::uint16_t queued_again, PacingRate rate, std::size_t lead) {
  if (queued >= PacingQueueLimit) return std::nullopt;
  std::int64_t ahead = cue_ticks - clock_ticks;
  // Floor division, so that a fraction of a byte never makes the command
  // early.
  std::int64_t scaled = ahead * rate.BytesPer100ms;
  std::int64_t bytes = scaled >= 0 ? scaled / 10 : -((-scaled + 9) / 10);
  std::int64_t gap = bytes - queued - static_cast<std::int64_t>(std::min<std::size_t>(lead, MaxFiller));
  std::int64_t room = std::max<std::int64_t>(1, static_cast<std::int64_t>(PacingFillTo) - queued_again);
  std::int64_t filler = std::max<std::int64_t>(1, std::min(gap, room));
  return static_cast<std::size_t>(std::min<std::int64_t>(filler, MaxFiller));
}

std::optional<std::size_t> FillerForSlot(std::int64_t cue_ns, std::int64_t next_slot_ns, std::uint16_t queued,
                                         std::uint16_t queued_again, std::size_t lead) {
  if (queued >= PacingQueueLimit) return std::nullopt;
  // The slot whose beginning is nearest the cue's moment, the earlier one
  // at a tie: slot k begins k/960 s after next_slot_ns, so k rounds
  // (cue - next) × 960 / 1e9 half down (exact in integers); never a slot
  // before the next free one.
  const std::int64_t scaled = (cue_ns - next_slot_ns) * 960 - 500'000'000;
  std::int64_t slots = 0;
  if (scaled > 0) slots = (scaled + 999'999'999) / 1'000'000'000;
  // The CR takes slot `slots`; lead bytes end with it; a cue without a
  // command keeps the line busy up to that slot.
  const std::int64_t gap = slots + 1 - static_cast<std::int64_t>(std::min<std::size_t>(lead, MaxFiller));
  const std::int64_t room = std::max<std::int64_t>(1, static_cast<std::int64_t>(PacingFillTo) - queued_again);
  const std::int64_t filler = std::max<std::int64_t>(1, std::min(gap, room));
  return static_cast<std::size_t>(std::min<std::int64_t>(filler, MaxFiller));
}

std::size_t PacingLead(std::span<const std::uint8_t> bytes, PacingRate rate) {
  auto cr = std::find(bytes.begin(), bytes.end(), std::uint8_t{'\r'});
  if (cr == bytes.end()) return 0;
  std::size_t lead = rate.TransportLead;
  if (rate.LeadToFirstCr) lead += static_cast<std::size_t>(cr - bytes.begin()) + 1;
  return lead;
}

PacedSend SendPacedCue(ControllerLink& link, PacingRate rate, std::span<const CueRecord> records,
                       std::uint16_t cue_count, std::uint16_t n, std::int32_t clock_ticks,
                       std::optional<std::int64_t> cue_ns, const std::function<std::int32_t()>& read_counter) {
  ControllerTransport* t = link.Transport;
  if (t == nullptr) return PacedSend::Sent;
  std::int64_t cue_ticks = 0;
  if (n < records.size()) cue_ticks = CounterOfShowTime(records[n].Time);
  std::uint16_t queued = t->TransmitQueueCount();
  if (queued >= PacingQueueLimit) return PacedSend::QueueFull;
  // The cue is encoded on a copy of the link, so that the mirror takes it
  // only once it is sent; "projectors active" decides what lands in the
  // buffer.
  MemoryTransport encoded;
  ControllerLink scratch = link;
  scratch.Transport = &encoded;
  SendCue(scratch, records, cue_count, n);
  const std::size_t lead = PacingLead(encoded.Bytes(), rate);
  std::optional<std::int64_t> slot;
  if (cue_ns) slot = t->SlotAfterQueueNs();
  std::optional<std::size_t> filler;
  if (slot) {
    filler = FillerForSlot(*cue_ns, *slot, queued, t->TransmitQueueCount(), lead);
  } else {
    std::int32_t k = clock_ticks;
    std::uint16_t queued_again = t->TransmitQueueCount();
    if (read_counter) {
      // A tick between reading the clock and writing moves the clock by a
      // step but the queue by less than a step's bytes when little is
      // queued: the command would go a whole step late. So the clock and
      // the queue are read once more, as a pair no tick came between,
      // right before the write.
      for (int tries = 0; tries < 3; ++tries) {
        const std::int32_t before = read_counter();
        const std::uint16_t q = t->TransmitQueueCount();
        if (read_counter() != before) continue;
        k = before;
        queued = q;
        queued_again = q;
        break;
      }
    }
    filler = FillerForCue(cue_ticks, k, queued, queued_again, rate, lead);
  }
  if (!filler) return PacedSend::QueueFull;
  static constexpr std::array<std::uint8_t, MaxFiller> FillerBuffer{};
  WriteToController(link, FillerBuffer.data(), *filler);
  if (!encoded.bytes.empty()) WriteToController(link, encoded.Bytes().data(), encoded.bytes.size());
  link.Mirror = scratch.Mirror;
  return PacedSend::Sent;
}

}  // namespace lumora
