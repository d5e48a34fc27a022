#include "playback/data_track.h"

namespace lumora {
namespace {

// Which frame bit each sample frame carries; the same for every buffer.
struct BitOfSample {
  std::array<std::uint8_t, kSampleFramesPerBuffer> bit{};
  constexpr BitOfSample() {
    for (std::size_t i = 0; i < kSampleFramesPerBuffer; ++i) {
      bit[i] = static_cast<std::uint8_t>(i * 200 / kSampleFramesPerBuffer);
    }
  }
};
constexpr BitOfSample kBitOfSample;

}  // namespace

void EmbedDataTrackFrame(std::span<std::uint8_t, kDataTrackBufferBytes> buffer,
                         std::span<const std::uint8_t, kDataTrackFrameBytes> frame) {
  for (std::size_t i = 0; i < kSampleFramesPerBuffer; ++i) {
    const unsigned k = kBitOfSample.bit[i];
    const unsigned b = (frame[k / 8] >> (7 - k % 8)) & 1u;
    std::uint8_t& low = buffer[4 * i];
    low = static_cast<std::uint8_t>((low & 0xFEu) | b);
  }
}

bool MMWaveOutBufferFilled(WaveCueStream& s, std::span<std::uint8_t> data, std::size_t filled,
                           std::int64_t positionMs) {
  if (filled != kDataTrackBufferBytes || data.size() < kDataTrackBufferBytes) return false;
  const std::uint16_t count = s.Table.CueCount();
  const std::span<const CueRecord> records(&s.Table[0], static_cast<std::size_t>(count) + 1);
  const int next = s.Stream.NextWaveCue;
  if (next >= 0 && next < count && positionMs / 50 >= records[next].Time) {
    SoftwareEncodeCue(s.Stream, s.Controller, records, count, next);
    s.Stream.NextWaveCue = static_cast<std::int16_t>(next + 1);
    PreSendFreeRate(s.Stream, s.Controller, records, count, next + 1);
  }
  s.Frames.Get25(s.DataTrackFrame.data());
  EmbedDataTrackFrame(data.first<kDataTrackBufferBytes>(), s.DataTrackFrame);
  return true;
}

}  // namespace lumora
