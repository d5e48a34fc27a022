// Screen layout files are written by hand: any text must parse without
// harm, and what parses must lie inside the picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "projection/screen_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto layout = lumora::ParseLayout(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!layout) return 0;
  for (const auto& screen : layout->Screens) {
    const lumora::PixelRect px = lumora::ToPixels(screen.Place, 1920, 1080);
    const lumora::PixelRect area = lumora::SlideArea(px);
    if (screen.Projectors == 0 || px.X < 0 || px.Y < 0 || px.X + px.Width > 1920 || px.Y + px.Height > 1080 ||
        area.X < px.X || area.Y < px.Y || area.X + area.Width > px.X + px.Width ||
        area.Y + area.Height > px.Y + px.Height) {
      std::abort();
    }
  }
  return 0;
}
