// The frame input of lmrtool decode: 25-byte frames as raw bytes, or as
// 50 hex digits (blanks allowed) given one per argument or one per line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/frame_decoder.h"

namespace lumora::tool {

using DecodeFrameBytes = std::array<std::uint8_t, DataTrackFrameBytes>;

// One frame of 50 hex digits; blanks anywhere are ignored.
std::optional<DecodeFrameBytes> ParseHexFrame(const std::string& text);

// Whole frames of raw bytes; false when size is no multiple of 25.
bool SplitRawFrames(const std::string& data, std::vector<DecodeFrameBytes>& frames);

// One frame per line, blank lines skipped; false at the first line that
// is no frame, with its number (from 1) in badLine.
bool ParseHexFrameLines(const std::string& data, std::vector<DecodeFrameBytes>& frames, std::size_t* badLine);

}  // namespace lumora::tool
