/*
 * Recovers data-track frames from captured stereo sound. LeftLowBits reduces the capture to one 0
 * or 1 per sample frame; FindTrackStart slides over those bits until a position passes both the
 * preamble test and TrackFrameSound, which judges what ReadTrackFrame read there. Nothing is kept
 * between calls.
 */
#include "devices/data_track_reader.h"

namespace lumora {
namespace {

// With 2205 sample frames per buffer, bits 0, 1 and 2 begin at 0, 12 and 23, so a bit covers 12 or
// 11 samples; k = 200 gives 2205, the end of the buffer.
constexpr std::size_t FirstSampleOfBit(std::size_t k) {
  return (SampleFramesPerBuffer * k + 199) / 200;  // ceil(2205 k / 200)
}

// The preamble's 40 bits: 0x35 then four times 0x55.
constexpr bool PreambleBit(std::size_t k) {
  const std::uint8_t byte = k < 8 ? 0x35 : 0x55;
  return (byte >> (7 - k % 8)) & 1;
}

}  // namespace

std::vector<std::uint8_t> LeftLowBits(std::span<const std::uint8_t> stereo16, bool rightFirst) {
  const std::size_t skip = rightFirst ? 2 : 0;
  // Guards the unsigned subtraction below against wrapping; the division then drops an incomplete
  // last frame.
  if (stereo16.size() < skip) return {};
  const std::size_t frames = (stereo16.size() - skip) / 4;
  std::vector<std::uint8_t> bits(frames);
  for (std::size_t i = 0; i < frames; ++i) bits[i] = stereo16[skip + 4 * i] & 1u;
  return bits;
}

TrackFrame ReadTrackFrame(std::span<const std::uint8_t> lowBits, std::size_t start) {
  TrackFrame f;
  for (std::size_t k = 0; k < 200; ++k) {
    const std::size_t from = start + FirstSampleOfBit(k);
    const std::size_t to = start + FirstSampleOfBit(k + 1);
    std::size_t ones = 0;
    for (std::size_t i = from; i < to; ++i) ones += lowBits[i];
    const std::size_t n = to - from;
    if (ones != 0 && ones != n) f.SamplesAgree = false;
    // A tie reads as 0: 6 ones among 12 samples leave the bit clear.
    if (2 * ones > n) f.Bytes[k / 8] |= static_cast<std::uint8_t>(0x80u >> (k % 8));
  }
  return f;
}

bool TrackFrameSound(const TrackFrame& f) {
  const DecodedFrame d = DecodeFrame(f.Bytes);
  return f.SamplesAgree && d.SymbolsValid && d.ChecksumValid;
}

std::optional<std::size_t> FindTrackStart(std::span<const std::uint8_t> lowBits) {
  // Shorter input would make the subtraction below wrap to a huge last position.
  if (lowBits.size() < SampleFramesPerBuffer) return std::nullopt;
  const std::size_t last = lowBits.size() - SampleFramesPerBuffer;
  for (std::size_t p = 0; p <= last; ++p) {
    // Cheap test first: every sample of the preamble as it must be.
    bool preamble = true;
    for (std::size_t k = 0; k < 40 && preamble; ++k) {
      const std::uint8_t want = PreambleBit(k);
      for (std::size_t i = p + FirstSampleOfBit(k); i < p + FirstSampleOfBit(k + 1); ++i) {
        if (lowBits[i] != want) {
          preamble = false;
          break;
        }
      }
    }
    if (preamble && TrackFrameSound(ReadTrackFrame(lowBits, p))) return p;
  }
  return std::nullopt;
}

}  // namespace lumora
