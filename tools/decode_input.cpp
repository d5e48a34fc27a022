/*
 * Turns text or raw bytes into fixed-size frames. ParseHexFrameLines cuts its text at line ends
 * and hands each non-blank line to ParseHexFrame, while SplitRawFrames copies the bytes as they
 * are. Both list builders append to the caller's vector without clearing it, so frames read before
 * a bad line stay in it.
 */
#include "tools/decode_input.h"
#include "base/hex_digits.h"

#include <algorithm>
#include <cctype>

namespace lumora::tool {

std::optional<DecodeFrameBytes> ParseHexFrame(const std::string& text) {
  DecodeFrameBytes f{};
  std::size_t digits = 0;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    const int v = HexDigitValue(c);
    if (v < 0 || digits >= 2 * DataTrackFrameBytes) return std::nullopt;
    // The first digit of a pair moves to the high half: A then 5 gives 0x0A, then 0xA5.
    f[digits / 2] = static_cast<std::uint8_t>(f[digits / 2] << 4 | v);
    ++digits;
  }
  if (digits != 2 * DataTrackFrameBytes) return std::nullopt;
  return f;
}

bool SplitRawFrames(const std::string& data, std::vector<DecodeFrameBytes>& frames) {
  if (data.size() % DataTrackFrameBytes != 0) return false;
  for (std::size_t off = 0; off < data.size(); off += DataTrackFrameBytes) {
    DecodeFrameBytes f{};
    for (std::size_t k = 0; k < DataTrackFrameBytes; ++k) f[k] = static_cast<std::uint8_t>(data[off + k]);
    frames.push_back(f);
  }
  return true;
}

bool ParseHexFrameLines(const std::string& data, std::vector<DecodeFrameBytes>& frames, std::size_t* badLine) {
  std::size_t lineNo = 0;
  std::size_t start = 0;
  while (start <= data.size()) {
    // After the last line end find gives npos; min makes that the size, so start passes it and the
    // loop ends.
    const std::size_t end = std::min(data.find('\n', start), data.size());
    const std::string line = data.substr(start, end - start);
    ++lineNo;
    start = end + 1;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const auto f = ParseHexFrame(line);
    if (!f) {
      if (badLine != nullptr) *badLine = lineNo;
      return false;
    }
    frames.push_back(*f);
  }
  return true;
}

}  // namespace lumora::tool
