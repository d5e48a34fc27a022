// lmrtool decode: reads data-track frames (25 bytes each) and says what they
// carry, for checking a render or a capture of the audio data track by eye.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "devices/frame_decoder.h"
#include "tools/decode_input.h"
#include "tools/subcommand.h"

namespace {

using lumora::kFrameByteCount;
using lumora::tool::ParseHexFrame;
using Frame = lumora::tool::DecodeFrameBytes;

// Prints one line per frame; returns whether the frame was sound.
bool PrintFrame(const Frame& f) {
  const lumora::DecodedFrame d = lumora::DecodeFrame(f);
  std::printf("%08X  symbols %s  checksum %s  %s\n", d.Word, d.SymbolsValid ? "ok " : "BAD",
              d.ChecksumValid ? "ok " : "BAD", lumora::DescribeFrameWord(d.Word).c_str());
  return d.SymbolsValid && d.ChecksumValid;
}

bool ReadFile(const std::string& path, std::string& out) {
  if (path == "-") {
    out.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Run(const std::vector<std::string>& args) {
  std::vector<Frame> frames;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--file" || a == "--hex-file") {
      if (i + 1 >= args.size()) {
        std::cerr << "lmrtool decode: " << a << " needs a file name.\n";
        return 2;
      }
      const std::string path = args[++i];
      std::string data;
      if (!ReadFile(path, data)) {
        std::cerr << "lmrtool decode: cannot read '" << path << "'.\n";
        return 2;
      }
      if (a == "--file") {
        if (!lumora::tool::SplitRawFrames(data, frames)) {
          std::cerr << "lmrtool decode: '" << path << "' holds " << data.size()
                    << " bytes, not a whole number of 25-byte frames.\n";
          return 2;
        }
      } else {
        std::size_t bad = 0;
        if (!lumora::tool::ParseHexFrameLines(data, frames, &bad)) {
          std::cerr << "lmrtool decode: line " << bad << " of '" << path
                    << "' is not a frame of 25 bytes in hex.\n";
          return 2;
        }
      }
      continue;
    }
    const auto f = ParseHexFrame(a);
    if (!f) {
      std::cerr << "lmrtool decode: '" << a << "' is not a frame of 25 bytes in hex.\n";
      return 2;
    }
    frames.push_back(*f);
  }
  if (frames.empty()) {
    std::cerr << "lmrtool decode: no frame given. Try 'lmrtool decode --help'.\n";
    return 2;
  }
  bool all_sound = true;
  for (const auto& f : frames) all_sound = PrintFrame(f) && all_sound;
  return all_sound ? 0 : 1;
}

const lumora::tool::Register kDecode{{
    "decode",
    "say what data-track frames carry",
    "Usage: lmrtool decode [HEX...] [--file FILE] [--hex-file FILE]\n"
    "Decodes data-track frames of 25 bytes each and prints, one line per frame,\n"
    "the frame word, whether its symbols and checksum are sound, and what it says.\n"
    "  HEX              one frame as 50 hex digits (blanks allowed inside quotes)\n"
    "  --file FILE      frames as raw bytes, 25 per frame ('-' reads stdin)\n"
    "  --hex-file FILE  frames in hex, one per line\n"
    "Exit status: 0 all frames sound, 1 some damaged, 2 bad input.\n",
    Run,
}};

}  // namespace
