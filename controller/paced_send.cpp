#include "controller/paced_send.h"

#include <algorithm>
#include <array>

namespace lumora {

std::optional<std::size_t> FillerForCue(std::int64_t cue_ticks, std::int32_t clock_ticks,
                                        std::uint16_t queued, std::uint16_t queued_again,
                                        PacingRate rate) {
  if (queued >= PacingQueueLimit) return std::nullopt;
  std::int64_t ahead = cue_ticks - clock_ticks;
  // Floor division, so that a fraction of a byte never makes the command
  // early.
  std::int64_t scaled = ahead * rate.BytesPer100ms;
  std::int64_t bytes = scaled >= 0 ? scaled / 10 : -((-scaled + 9) / 10);
  std::int64_t gap = bytes - queued;
  std::int64_t room = std::max<std::int64_t>(1, static_cast<std::int64_t>(PacingFillTo) - queued_again);
  std::int64_t filler = std::max<std::int64_t>(1, std::min(gap, room));
  return static_cast<std::size_t>(std::min<std::int64_t>(filler, MaxFiller));
}

PacedSend SendPacedCue(ControllerLink& link, PacingRate rate, std::span<const CueRecord> records,
                       std::uint16_t cue_count, std::uint16_t n, std::int32_t clock_ticks) {
  ControllerTransport* t = link.Transport;
  if (t == nullptr) return PacedSend::Sent;
  std::int64_t cue_ticks = 0;
  if (n < records.size()) cue_ticks = static_cast<std::int64_t>(records[n].Time) * 5;
  std::uint16_t queued = t->TransmitQueueCount();
  if (queued >= PacingQueueLimit) return PacedSend::QueueFull;
  std::optional<std::size_t> filler =
      FillerForCue(cue_ticks, clock_ticks, queued, t->TransmitQueueCount(), rate);
  if (!filler) return PacedSend::QueueFull;
  static constexpr std::array<std::uint8_t, MaxFiller> FillerBuffer{};
  t->WriteBytes(FillerBuffer.data(), *filler);
  SendCue(link, records, cue_count, n);
  return PacedSend::Sent;
}

}  // namespace lumora
