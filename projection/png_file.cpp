/*
 * Builds the whole PNG in memory, in stages that each feed the next. StoredPng lays out the rows
 * with their filter bytes, wraps them in a zlib stream, and then appends that stream as one IDAT
 * chunk between the header and the end chunk. Chunk frames each part, and Put32 writes the
 * big-endian numbers that PNG and the zlib checksum use.
 */
#include "projection/png_file.h"

#include <zlib.h>

#include <cstring>
#include <string>

namespace lumora {

namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A chunk: length, type, data, CRC of type and data.
void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, since the CRC leaves the length out.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  Put32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> StoredPng(const RgbFrame& frame) {
  const std::size_t row = static_cast<std::size_t>(frame.Width) * 3;
  // The filtered image: each row behind its filter byte 0 (none).
  std::vector<std::uint8_t> raw;
  raw.reserve((row + 1) * static_cast<std::size_t>(frame.Height));
  for (int y = 0; y < frame.Height; ++y) {
    raw.push_back(0);
    const std::uint8_t* in = frame.Rgb.data() + row * static_cast<std::size_t>(y);
    raw.insert(raw.end(), in, in + row);
  }
  // zlib stream of stored blocks of at most 65535 bytes.
  std::vector<std::uint8_t> z = {0x78, 0x01};
  z.reserve(raw.size() + raw.size() / 65535 * 5 + 16);
  // For 600 x 400 pixels raw holds 1801 * 400 = 720400 bytes: ten full blocks and a last one of
  // 65050. Empty raw still gets one final block of length 0; the break then ends a loop whose
  // condition would stay true.
  for (std::size_t at = 0; at < raw.size() || raw.empty(); at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + n >= raw.size();
    z.push_back(last ? 1 : 0);
    // Length, then its complement, both low byte first: 65050 is 0xfe1a, written 1a fe e5 01.
    z.push_back(static_cast<std::uint8_t>(n & 0xff));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n & 0xff));
    z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xff));
    z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
    if (raw.empty()) break;
  }
  // The checksum covers the bytes before they were cut into blocks, not the block headers.
  const uLong adler = adler32(adler32(0L, nullptr, 0), raw.data(), static_cast<uInt>(raw.size()));
  Put32(z, static_cast<std::uint32_t>(adler));

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  Put32(header, static_cast<std::uint32_t>(frame.Width));
  Put32(header, static_cast<std::uint32_t>(frame.Height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, not interlaced
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  return png;
}

}  // namespace lumora
