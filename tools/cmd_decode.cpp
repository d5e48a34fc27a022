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

#include "devices/data_track_reader.h"
#include "devices/frame_decoder.h"
#include "playback/wave_file.h"
#include "show/show_time.h"
#include "tools/decode_input.h"
#include "tools/subcommand.h"

namespace {

using lumora::DataTrackFrameBytes;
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

// One line per 50 ms buffer: its time from the first buffer, then the
// frame as above. Samples of one bit that disagree make the frame unsound
// even when the majority reads right.
bool PrintTrackBuffer(std::size_t index, const lumora::TrackFrame& t) {
  std::printf("%s  ", lumora::FormatTimePadded(static_cast<lumora::ShowTime>(index), false).c_str());
  const lumora::DecodedFrame d = lumora::DecodeFrame(t.Bytes);
  const bool symbols = d.SymbolsValid && t.SamplesAgree;
  std::printf("%08X  symbols %s  checksum %s  %s\n", d.Word, symbols ? "ok " : "BAD", d.ChecksumValid ? "ok " : "BAD",
              lumora::DescribeFrameWord(d.Word).c_str());
  return symbols && d.ChecksumValid;
}

bool IsSoundFile(const std::string& path) {
  lumora::WaveFile file;
  std::string reason;
  return file.Open(path, reason);
}

// A wave file as a render writes it: a frame in every full buffer from the
// first sample on; the last, shorter buffer carries none.
int DecodeWaveFile(const std::string& path) {
  lumora::WaveFile file;
  std::string reason;
  if (!file.Open(path, reason)) {
    std::cerr << "lmrtool decode: cannot read '" << path << "' (" << reason << ").\n";
    return 2;
  }
  if (file.Format().Channels != 2) {
    std::cerr << "lmrtool decode: '" << path << "' is not a stereo file.\n";
    return 2;
  }
  // Buffer by buffer, so that an hour of sound needs no more memory than
  // one buffer.
  std::vector<std::uint8_t> buffer(4 * lumora::SampleFramesPerBuffer);
  bool all_sound = true;
  std::size_t b = 0;
  for (;; ++b) {
    const std::size_t filled = file.Read(buffer);
    if (filled < buffer.size()) {
      if (filled > 0) {
        std::printf("%s  last buffer of %zu bytes, no frame\n",
                    lumora::FormatTimePadded(static_cast<lumora::ShowTime>(b), false).c_str(), filled);
      }
      break;
    }
    all_sound = PrintTrackBuffer(b, lumora::ReadTrackFrame(lumora::LeftLowBits(buffer), 0)) && all_sound;
  }
  return all_sound && b > 0 ? 0 : 1;
}

// A headerless 16-bit stereo capture (parec, arecord): the buffers are found
// by the frames' preamble, wherever the capture began. Buffers after the
// last sound frame are the sound's end (silence, the short last buffer),
// summed up in one line.
int DecodeRaw(const std::string& path) {
  std::string data;
  if (!ReadFile(path, data)) {
    std::cerr << "lmrtool decode: cannot read '" << path << "'.\n";
    return 2;
  }
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  // A capture may also begin in the middle of a sample frame.
  for (bool rightFirst : {false, true}) {
    const std::vector<std::uint8_t> bits = lumora::LeftLowBits(bytes, rightFirst);
    const auto start = lumora::FindTrackStart(bits);
    if (!start) continue;
    std::vector<lumora::TrackFrame> frames;
    std::size_t lastSound = 0;
    for (std::size_t p = *start; p + lumora::SampleFramesPerBuffer <= bits.size(); p += lumora::SampleFramesPerBuffer) {
      frames.push_back(lumora::ReadTrackFrame(bits, p));
      if (lumora::TrackFrameSound(frames.back())) lastSound = frames.size();
    }
    std::fprintf(stderr, "lmrtool decode: data track begins at byte %zu.\n", 4 * *start + (rightFirst ? 2 : 0));
    bool all_sound = true;
    for (std::size_t b = 0; b < lastSound; ++b) all_sound = PrintTrackBuffer(b, frames[b]) && all_sound;
    if (lastSound < frames.size()) {
      std::printf("%s  end of the data track, %zu buffers without a frame\n",
                  lumora::FormatTimePadded(static_cast<lumora::ShowTime>(lastSound), false).c_str(),
                  frames.size() - lastSound);
    }
    return all_sound ? 0 : 1;
  }
  std::cerr << "lmrtool decode: no data track found in '" << path << "'.\n";
  return 1;
}

int Run(const std::vector<std::string>& args) {
  const bool raw = std::find(args.begin(), args.end(), "--raw") != args.end();
  if (raw) {
    if (args.size() != 2) {
      std::cerr << "lmrtool decode: --raw takes one capture file. Try 'lmrtool decode --help'.\n";
      return 2;
    }
    return DecodeRaw(args[0] == "--raw" ? args[1] : args[0]);
  }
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
          std::cerr << "lmrtool decode: line " << bad << " of '" << path << "' is not a frame of 25 bytes in hex.\n";
          return 2;
        }
      }
      continue;
    }
    const auto f = ParseHexFrame(a);
    if (!f && args.size() == 1 && IsSoundFile(a)) return DecodeWaveFile(a);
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

const lumora::tool::Register Decode{{
    "decode",
    "say what data-track frames carry",
    "Usage: lmrtool decode [HEX...] [--file FILE] [--hex-file FILE]\n"
    "       lmrtool decode SOUND-FILE\n"
    "       lmrtool decode CAPTURE --raw\n"
    "Decodes data-track frames of 25 bytes each and prints, one line per frame,\n"
    "the frame word, whether its symbols and checksum are sound, and what it says.\n"
    "  HEX              one frame as 50 hex digits (blanks allowed inside quotes)\n"
    "  --file FILE      frames as raw bytes, 25 per frame ('-' reads stdin)\n"
    "  --hex-file FILE  frames in hex, one per line\n"
    "  SOUND-FILE       a 16-bit stereo sound file (WAV, FLAC, ...), as lmrtool render\n"
    "                   writes it: one line per 50 ms buffer, its time first\n"
    "  --raw            CAPTURE is headerless 16-bit stereo little-endian, as\n"
    "                   parec or arecord record it; the buffers are found by the\n"
    "                   frames' preamble and reported from there\n"
    "Exit status: 0 all frames sound (for a sound file: every full buffer),\n"
    "1 some damaged or none found, 2 bad input.\n",
    Run,
}};

}  // namespace
