#include "projection/light_sum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace lumora {

namespace {

double ToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double ToSrgb(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

struct SrgbTables {
  std::array<std::uint16_t, 256> decode{};
  std::array<std::uint8_t, 65536> encode{};
  SrgbTables() {
    for (int i = 0; i < 256; ++i) decode[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(std::lround(ToLinear(i / 255.0) * 65535.0));
    for (int lin = 0; lin < 65536; ++lin) {
      encode[static_cast<std::size_t>(lin)] = static_cast<std::uint8_t>(std::lround(ToSrgb(lin / 65535.0) * 255.0));
    }
  }
};

const SrgbTables& Tables() {
  static const SrgbTables tables;
  return tables;
}

}  // namespace

std::uint16_t DecodeSrgb(std::uint8_t value) { return Tables().decode[value]; }
std::uint8_t EncodeSrgb(std::uint16_t linear) { return Tables().encode[linear]; }

void ComposePicture(const PictureState& state, const ScreenLayout& layout, SlideSource& slides, RgbFrame& frame) {
  const SrgbTables& t = Tables();
  frame.Rgb.assign(static_cast<std::size_t>(frame.Width) * static_cast<std::size_t>(frame.Height) * 3, 0);
  std::vector<std::uint32_t> sum;
  for (const Screen& screen : layout.Screens) {
    const PixelRect area = SlideArea(ToPixels(screen.Place, frame.Width, frame.Height));
    if (area.Width <= 0 || area.Height <= 0) continue;
    struct Lit {
      const LinearImage* image;
      std::uint32_t scale;  // light share in 1/65536
    };
    std::vector<Lit> lit;
    for (int p = 0; p < ProjectorCount; ++p) {
      if (!InMask(screen.Projectors, p)) continue;
      const ProjectorPicture& pic = state[static_cast<std::size_t>(p)];
      if (pic.NextSlide != 0) slides.Ahead(p, pic.NextSlide, area.Width, area.Height);
      const double light = pic.Light();
      if (light <= 0) continue;
      const LinearImage& img = slides.Slide(p, pic.Slide, area.Width, area.Height);
      if (img.Width != area.Width || img.Height != area.Height) continue;
      lit.push_back({&img, static_cast<std::uint32_t>(std::lround(std::min(light, 1.0) * 65536.0))});
    }
    if (lit.empty()) continue;
    const std::size_t row_values = static_cast<std::size_t>(area.Width) * 3;
    sum.resize(row_values);
    for (int y = 0; y < area.Height; ++y) {
      std::uint8_t* out = frame.Rgb.data() +
                          (static_cast<std::size_t>(area.Y + y) * static_cast<std::size_t>(frame.Width) + static_cast<std::size_t>(area.X)) * 3;
      const std::size_t offset = static_cast<std::size_t>(y) * row_values;
      std::fill(sum.begin(), sum.end(), 0u);
      for (const Lit& l : lit) {
        const std::uint16_t* in = l.image->Rgb.data() + offset;
        const std::uint32_t scale = l.scale;
        std::uint32_t* acc = sum.data();
        for (std::size_t i = 0; i < row_values; ++i) acc[i] += (in[i] * scale) >> 16;
      }
      for (std::size_t i = 0; i < row_values; ++i) out[i] = t.encode[std::min<std::uint32_t>(sum[i], 65535u)];
    }
  }
  slides.FrameDone();
}

}  // namespace lumora
