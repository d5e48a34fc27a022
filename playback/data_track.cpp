#include "playback/data_track.h"

#include <bit>
#include <cstring>

namespace lumora {
namespace {

// Bit 0 of the left sample within a sample frame read as one native word.
constexpr std::uint32_t LeftLowBit = std::endian::native == std::endian::little ? 1u : 1u << 24;

// Frame bit k is in the sample frames from ceil(2205 k / 200) up to
// ceil(2205 (k + 1) / 200) - 1: eleven sample frames, twelve for the bits 0,
// 40, 80, 120 and 160. So the four bits of a half byte (a nibble) n cover 44
// sample frames, or 45 when n is a multiple of ten (its first bit has
// twelve), and the nibbles follow each other without a gap.
//
// For both lengths and all sixteen nibble values, the low bits of those
// sample frames, ready to be or-ed into the samples: embedding a frame is
// then fifty table rows laid over the buffer, which the compiler does with
// vector instructions. lmrtool render runs this for every 50 ms of an
// hour-long show, and it should cost little beside copying the sound.
struct NibbleBits {
  static constexpr std::size_t Long = 45;
  std::uint32_t words[2][16][Long]{};  // [first bit has twelve][nibble]
  constexpr NibbleBits() {
    for (std::size_t longFirst = 0; longFirst < 2; ++longFirst) {
      for (unsigned value = 0; value < 16; ++value) {
        std::size_t at = 0;
        for (unsigned b = 0; b < 4; ++b) {
          const std::size_t run = longFirst != 0 && b == 0 ? 12 : 11;
          const std::uint32_t bit = (value >> (3 - b)) & 1u ? LeftLowBit : 0u;
          for (std::size_t j = 0; j < run; ++j) words[longFirst][value][at++] = bit;
        }
      }
    }
  }
};
constexpr NibbleBits NibbleTable;

inline void SetLowBit(std::uint8_t* sampleFrame, std::uint32_t bit) {
  std::uint32_t w;
  std::memcpy(&w, sampleFrame, 4);
  w = (w & ~LeftLowBit) | bit;
  std::memcpy(sampleFrame, &w, 4);
}

}  // namespace

void EmbedDataTrackFrame(std::span<std::uint8_t, WaveBufferBytes> buffer,
                         std::span<const std::uint8_t, DataTrackFrameBytes> frame) {
  std::uint8_t* p = buffer.data();
  for (std::size_t n = 0; n < 2 * DataTrackFrameBytes; ++n) {
    const unsigned value = (frame[n / 2] >> (n % 2 == 0 ? 4 : 0)) & 0xFu;
    const bool longFirst = n % 10 == 0;
    const std::uint32_t* bits = NibbleTable.words[longFirst ? 1 : 0][value];
    // A fixed count of 44, so that the loop becomes vector code.
    for (std::size_t j = 0; j < 44; ++j) SetLowBit(p + 4 * j, bits[j]);
    if (longFirst) {
      SetLowBit(p + 4 * 44, bits[44]);
      p += 4 * 45;
    } else {
      p += 4 * 44;
    }
  }
}

bool MMWaveOutBufferFilled(WaveCueStream& s, std::span<std::uint8_t> data, std::size_t filled,
                           std::int64_t positionMs) {
  if (filled != WaveBufferBytes || data.size() < WaveBufferBytes) return false;
  const std::uint16_t count = s.Table.CueCount();
  const std::span<const CueRecord> records(&s.Table[0], static_cast<std::size_t>(count) + 1);
  const int next = s.Stream.NextWaveCue;
  if (next >= 0 && next < count && positionMs / 50 >= records[next].Time) {
    SoftwareEncodeCue(s.Stream, s.Controller, records, count, next);
    s.Stream.NextWaveCue = static_cast<std::int16_t>(next + 1);
    PreSendFreeRate(s.Stream, s.Controller, records, count, next + 1);
  }
  s.Frames.Get25(s.DataTrackFrame.data());
  EmbedDataTrackFrame(data.first<WaveBufferBytes>(), s.DataTrackFrame);
  return true;
}

}  // namespace lumora
