// A picture as PNG bytes, written for speed: 8-bit RGB, no row filters,
// the image data in stored (uncompressed) deflate blocks. A still of a
// show is made to be looked at, and general PNG writers spend most of
// their time choosing filters and compressing.
#pragma once

#include <cstdint>
#include <vector>

#include "projection/light_sum.h"

namespace lumora {

std::vector<std::uint8_t> StoredPng(const RgbFrame& frame);

}  // namespace lumora
