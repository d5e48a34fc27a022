// lmrtool decode's frame input: raw bytes and hex lines of any kind are
// either refused or read into whole frames, each of which decodes and is
// described without harm; a frame written back as hex reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/decode_input.h"

namespace {

void Check(const lumora::tool::DecodeFrameBytes& f) {
  const lumora::DecodedFrame d = lumora::DecodeFrame(f);
  if (lumora::DescribeFrameWord(d.Word).empty()) std::abort();
  std::string hex;
  char two[3];
  for (std::uint8_t b : f) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
    hex += ' ';
  }
  const auto back = lumora::tool::ParseHexFrame(hex);
  if (!back || *back != f) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<lumora::tool::DecodeFrameBytes> frames;
  if (lumora::tool::SplitRawFrames(text, frames)) {
    if (frames.size() * lumora::DataTrackFrameBytes != size) std::abort();
  } else if (size % lumora::DataTrackFrameBytes == 0) {
    std::abort();
  }
  for (const auto& f : frames) Check(f);
  frames.clear();
  std::size_t bad = 0;
  if (!lumora::tool::ParseHexFrameLines(text, frames, &bad) && bad == 0) std::abort();
  for (const auto& f : frames) Check(f);
  if (const auto one = lumora::tool::ParseHexFrame(text)) Check(*one);
  return 0;
}
