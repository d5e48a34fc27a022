#include "tools/decode_input.h"

#include <algorithm>
#include <cctype>

namespace lumora::tool {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<DecodeFrameBytes> ParseHexFrame(const std::string& text) {
  DecodeFrameBytes f{};
  std::size_t digits = 0;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    const int v = HexValue(c);
    if (v < 0 || digits >= 2 * kFrameByteCount) return std::nullopt;
    f[digits / 2] = static_cast<std::uint8_t>(f[digits / 2] << 4 | v);
    ++digits;
  }
  if (digits != 2 * kFrameByteCount) return std::nullopt;
  return f;
}

bool SplitRawFrames(const std::string& data, std::vector<DecodeFrameBytes>& frames) {
  if (data.size() % kFrameByteCount != 0) return false;
  for (std::size_t off = 0; off < data.size(); off += kFrameByteCount) {
    DecodeFrameBytes f{};
    for (std::size_t k = 0; k < kFrameByteCount; ++k) f[k] = static_cast<std::uint8_t>(data[off + k]);
    frames.push_back(f);
  }
  return true;
}

bool ParseHexFrameLines(const std::string& data, std::vector<DecodeFrameBytes>& frames, std::size_t* badLine) {
  std::size_t lineNo = 0;
  std::size_t start = 0;
  while (start <= data.size()) {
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
