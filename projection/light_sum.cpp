#include "projection/light_sum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <thread>

namespace lumora {

namespace {

double ToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

struct SrgbTables {
  std::array<std::uint16_t, 256> decode{};
  std::array<std::uint8_t, 65536> encode{};
  SrgbTables() {
    for (int i = 0; i < 256; ++i) decode[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(std::lround(ToLinear(i / 255.0) * 65535.0));
    // Code c stands for the linear values whose encoding rounds to c: from
    // the linear value of c - 0.5 up to that of c + 0.5. Filled by those
    // bounds, 256 powers instead of 65536.
    int lin = 0;
    for (int code = 0; code < 256; ++code) {
      const double upper = code == 255 ? 65536.0 : ToLinear((code + 0.5) / 255.0) * 65535.0;
      for (; lin < 65536 && lin < upper; ++lin) encode[static_cast<std::size_t>(lin)] = static_cast<std::uint8_t>(code);
    }
  }
};

const SrgbTables& Tables() {
  static const SrgbTables tables;
  return tables;
}

}  // namespace

std::uint16_t DecodeSrgb(std::uint8_t value) { return Tables().decode[value]; }
const std::uint16_t* SrgbDecodeTable() { return Tables().decode.data(); }
std::uint8_t EncodeSrgb(std::uint16_t linear) { return Tables().encode[linear]; }

namespace {

struct LitSlide {
  const LinearImage* image;
  std::uint32_t scale;  // light share in 1/65536
};

struct ScreenJob {
  PixelRect area;
  std::vector<LitSlide> lit;
};

// Rows [first, last) of one screen: the lamps' light summed in linear
// light, clipped, encoded. One lamp or two (the common cases) go straight
// to the picture; more are summed in a row buffer first.
void SumRows(const ScreenJob& job, int first, int last, RgbFrame& frame, const std::uint8_t* encode) {
  const std::size_t values = static_cast<std::size_t>(job.area.Width) * 3;
  std::vector<std::uint32_t> sum(job.lit.size() > 2 ? values : 0);
  for (int y = first; y < last; ++y) {
    std::uint8_t* out = frame.Rgb.data() + (static_cast<std::size_t>(job.area.Y + y) * static_cast<std::size_t>(frame.Width) +
                                            static_cast<std::size_t>(job.area.X)) * 3;
    const std::size_t offset = static_cast<std::size_t>(y) * values;
    const std::uint16_t* a = job.lit[0].image->Rgb.data() + offset;
    const std::uint32_t sa = job.lit[0].scale;
    if (job.lit.size() == 1) {
      for (std::size_t i = 0; i < values; ++i) out[i] = encode[(a[i] * sa) >> 16];
      continue;
    }
    const std::uint16_t* b = job.lit[1].image->Rgb.data() + offset;
    const std::uint32_t sb = job.lit[1].scale;
    if (job.lit.size() == 2) {
      for (std::size_t i = 0; i < values; ++i) {
        out[i] = encode[std::min<std::uint32_t>(((a[i] * sa) >> 16) + ((b[i] * sb) >> 16), 65535u)];
      }
      continue;
    }
    for (std::size_t i = 0; i < values; ++i) sum[i] = ((a[i] * sa) >> 16) + ((b[i] * sb) >> 16);
    for (std::size_t l = 2; l < job.lit.size(); ++l) {
      const std::uint16_t* c = job.lit[l].image->Rgb.data() + offset;
      const std::uint32_t sc = job.lit[l].scale;
      for (std::size_t i = 0; i < values; ++i) sum[i] += (c[i] * sc) >> 16;
    }
    for (std::size_t i = 0; i < values; ++i) out[i] = encode[std::min<std::uint32_t>(sum[i], 65535u)];
  }
}

// Black wherever no lit screen draws: each row's stretches outside the
// lit screens' areas.
void ClearUnlit(const std::vector<ScreenJob>& jobs, RgbFrame& frame) {
  std::vector<std::pair<int, int>> spans;
  for (int y = 0; y < frame.Height; ++y) {
    spans.clear();
    for (const ScreenJob& job : jobs) {
      if (job.lit.empty() || y < job.area.Y || y >= job.area.Y + job.area.Height) continue;
      spans.emplace_back(std::clamp(job.area.X, 0, frame.Width), std::clamp(job.area.X + job.area.Width, 0, frame.Width));
    }
    std::sort(spans.begin(), spans.end());
    std::uint8_t* row = frame.Rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.Width) * 3;
    int x = 0;
    for (const auto& [from, to] : spans) {
      if (from > x) std::memset(row + static_cast<std::size_t>(x) * 3, 0, static_cast<std::size_t>(from - x) * 3);
      x = std::max(x, to);
    }
    if (x < frame.Width) std::memset(row + static_cast<std::size_t>(x) * 3, 0, static_cast<std::size_t>(frame.Width - x) * 3);
  }
}

// Threads for the light sum of one picture: a full HD picture is millions of
// additions, more than one core does in a frame's share of 20 ms.
constexpr int SumThreads = 4;

}  // namespace

void ComposePicture(const PictureState& state, const ScreenLayout& layout, SlideSource& slides, RgbFrame& frame) {
  const SrgbTables& t = Tables();
  // Sized once; what the lit screens do not cover is cleared below, not
  // the whole picture at every frame.
  frame.Rgb.resize(static_cast<std::size_t>(frame.Width) * static_cast<std::size_t>(frame.Height) * 3);
  // First ask for every slide the picture needs, so that those not yet
  // prepared are read side by side, and for the next of each tray.
  std::vector<ScreenJob> jobs;
  for (const Screen& screen : layout.Screens) {
    const PixelRect area = SlideArea(ToPixels(screen.Place, frame.Width, frame.Height));
    if (area.Width <= 0 || area.Height <= 0) continue;
    for (int p = 0; p < ProjectorCount; ++p) {
      if (!InMask(screen.Projectors, p)) continue;
      const ProjectorPicture& pic = state[static_cast<std::size_t>(p)];
      if (pic.Light() > 0) slides.Prepare(p, pic.Slide, area.Width, area.Height, true);
      if (pic.NextSlide != 0) slides.Prepare(p, pic.NextSlide, area.Width, area.Height, false);
    }
    jobs.push_back({area, {}});
  }
  std::size_t j = 0;
  long long rows = 0;
  for (const Screen& screen : layout.Screens) {
    const PixelRect area = SlideArea(ToPixels(screen.Place, frame.Width, frame.Height));
    if (area.Width <= 0 || area.Height <= 0) continue;
    ScreenJob& job = jobs[j++];
    for (int p = 0; p < ProjectorCount; ++p) {
      if (!InMask(screen.Projectors, p)) continue;
      const ProjectorPicture& pic = state[static_cast<std::size_t>(p)];
      const double light = pic.Light();
      if (light <= 0) continue;
      const LinearImage& img = slides.Slide(p, pic.Slide, area.Width, area.Height);
      if (img.Width != area.Width || img.Height != area.Height) continue;
      job.lit.push_back({&img, static_cast<std::uint32_t>(std::lround(std::min(light, 1.0) * 65536.0))});
    }
    if (!job.lit.empty()) rows += area.Height;
  }
  ClearUnlit(jobs, frame);
  // The lit rows of all screens, cut into one band per thread.
  const int threads = rows >= 256 ? SumThreads : 1;
  auto band = [&](int n) {
    const long long from = rows * n / threads, to = rows * (n + 1) / threads;
    long long at = 0;
    for (const ScreenJob& job : jobs) {
      if (job.lit.empty()) continue;
      const long long first = std::max(from, at), last = std::min(to, at + job.area.Height);
      if (first < last) SumRows(job, static_cast<int>(first - at), static_cast<int>(last - at), frame, t.encode.data());
      at += job.area.Height;
    }
  };
  std::vector<std::thread> helpers;
  for (int n = 1; n < threads; ++n) helpers.emplace_back(band, n);
  band(0);
  for (std::thread& h : helpers) h.join();
  slides.FrameDone();
}

}  // namespace lumora
