/*
 * Works out which projectors share a screen and where each screen lies, first as fractions of the
 * picture and then in whole pixels. A layout comes either from a show's cues, through
 * ProjectorsUsed and DefaultLayout, or from a text given to ParseLayout. Both give the same
 * ScreenLayout; ToPixels turns its places into pixels, and FitCentred finds the area inside them
 * for a slide. The functions share no state.
 */
#include "projection/screen_layout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/plain_ini.h"

namespace lumora {

namespace {

constexpr int MaxScreens = 16;

// Goes by the order of the enum: a type placed before Estb counts as moving projectors unless it
// is named here, one placed after it does not.
bool MovesProjectors(CueType type) {
  switch (type) {
    case CueType::Blank:
    case CueType::Rel:
    case CueType::Ctrl: return false;
    default: return static_cast<std::uint8_t>(type) <= static_cast<std::uint8_t>(CueType::Estb);
  }
}

// Spaces are dropped even inside the number, and the rest must be used up to its last character.
// The range test is written as a negation so that a NaN fails it too.
std::optional<double> Fraction(const std::string& text) {
  std::string s = text;
  s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }), s.end());
  double v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() || !(v >= 0.0 && v <= 1.0)) return std::nullopt;
  return v;
}

}  // namespace

std::uint16_t ProjectorsUsed(std::span<const CueRecord> cues) {
  std::uint16_t used = 0;
  for (const CueRecord& c : cues) {
    if (MovesProjectors(c.type())) used |= c.Target;
  }
  return used;
}

ScreenLayout DefaultLayout(std::uint16_t used, double aspect) {
  std::vector<std::uint16_t> pairs;
  for (int pair = 0; pair < ProjectorCount / 2; ++pair) {
    // Pair 1 gives 0x000C, that is C and D. One used projector brings in its whole pair.
    const auto bits = static_cast<std::uint16_t>(3u << (2 * pair));
    if ((used & bits) != 0) pairs.push_back(bits);
  }
  if (pairs.empty()) pairs.push_back(0x0003);
  const int n = static_cast<int>(pairs.size());
  // The arrangement with the largest 3:2 area per screen; fewer rows win a tie.
  int best_cols = n;
  // Holds a slide's width with the picture's height taken as 1; the shape is fixed, so the widest
  // slide is also the largest. Three pairs at aspect 1.5 give 0.5 in three columns, 0.75 in two
  // and 0.5 in one, so two columns win and the third screen starts at 0.25.
  double best_area = -1;
  for (int cols = n; cols >= 1; --cols) {
    const int rows = (n + cols - 1) / cols;
    const double cell_w = aspect / cols, cell_h = 1.0 / rows;
    const double slide_w = std::min(cell_w, cell_h * 1.5);
    // The small margin keeps a rounding difference from deciding a tie.
    if (slide_w > best_area + 1e-12) {
      best_area = slide_w;
      best_cols = cols;
    }
  }
  const int cols = best_cols;
  const int rows = (n + cols - 1) / cols;
  ScreenLayout layout;
  for (int s = 0; s < n; ++s) {
    const int row = s / cols;
    // The last row, when shorter, is centred.
    const int in_row = row == rows - 1 ? n - row * cols : cols;
    const double offset = (cols - in_row) / 2.0;
    Screen screen;
    screen.Projectors = pairs[static_cast<std::size_t>(s)];
    screen.Place = {(offset + (s % cols)) / cols, static_cast<double>(row) / rows, 1.0 / cols, 1.0 / rows};
    layout.Screens.push_back(screen);
  }
  return layout;
}

std::optional<ScreenLayout> ParseLayout(std::string_view text, std::string& error) {
  const PlainIni ini = PlainIni::Parse(text);
  ScreenLayout layout;
  // Goes one past the limit so that a seventeenth screen is refused, not dropped. The first number
  // without Projectors ends the list, so sections after a gap are not read.
  for (int n = 1; n <= MaxScreens + 1; ++n) {
    const std::string section = "Screen" + std::to_string(n);
    const auto letters = ini.Value(section, "Projectors");
    if (!letters) break;
    if (n > MaxScreens) {
      error = "more than " + std::to_string(MaxScreens) + " screens";
      return std::nullopt;
    }
    Screen screen;
    for (char c : *letters) {
      const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (up >= 'A' && up <= 'P') {
        screen.Projectors |= static_cast<std::uint16_t>(1u << (up - 'A'));
      } else if (c != ' ' && c != ',' && c != '+' && c != '\t') {
        error = "[" + section + "] Projectors: '" + std::string(1, c) + "' is no projector letter";
        return std::nullopt;
      }
    }
    if (screen.Projectors == 0) {
      error = "[" + section + "] names no projector";
      return std::nullopt;
    }
    const char* keys[] = {"Left", "Top", "Width", "Height"};
    double* fields[] = {&screen.Place.Left, &screen.Place.Top, &screen.Place.Width, &screen.Place.Height};
    for (int k = 0; k < 4; ++k) {
      const auto value = ini.Value(section, keys[k]);
      if (!value) {
        error = "[" + section + "] has no " + keys[k];
        return std::nullopt;
      }
      const auto f = Fraction(*value);
      if (!f) {
        error = "[" + section + "] " + keys[k] + "=" + *value + " is no fraction from 0 to 1";
        return std::nullopt;
      }
      *fields[k] = *f;
    }
    // Fraction lets 0 through, so empty sizes are refused here. The slack forgives sums that
    // rounding puts just above 1.
    if (screen.Place.Width <= 0 || screen.Place.Height <= 0 || screen.Place.Left + screen.Place.Width > 1.0 + 1e-9 ||
        screen.Place.Top + screen.Place.Height > 1.0 + 1e-9) {
      error = "[" + section + "] does not lie inside the picture";
      return std::nullopt;
    }
    layout.Screens.push_back(screen);
  }
  if (layout.Screens.empty()) {
    error = "no [Screen1] section with Projectors=";
    return std::nullopt;
  }
  return layout;
}

// Rounds the edges, not the sizes, so that adjoining places meet without a gap: two halves of 101
// pixels become 0 to 51 and 51 to 101.
PixelRect ToPixels(const PlaceRect& place, int width, int height) {
  const int x0 = static_cast<int>(std::lround(place.Left * width));
  const int y0 = static_cast<int>(std::lround(place.Top * height));
  const int x1 = static_cast<int>(std::lround((place.Left + place.Width) * width));
  const int y1 = static_cast<int>(std::lround((place.Top + place.Height) * height));
  return {x0, y0, std::max(0, std::min(x1, width) - x0), std::max(0, std::min(y1, height) - y0)};
}

// Tries the full width first and falls back to the full height: 3:2 in 1920 x 1080 would need 1280
// rows, so it becomes 1620 x 1080, 150 pixels in from the left.
PixelRect FitCentred(const PixelRect& room, int w, int h) {
  if (w <= 0 || h <= 0 || room.Width <= 0 || room.Height <= 0) return {room.X, room.Y, 0, 0};
  int fit_w = room.Width;
  auto fit_h = static_cast<int>(std::lround(static_cast<double>(room.Width) * h / w));
  if (fit_h > room.Height) {
    fit_h = room.Height;
    fit_w = static_cast<int>(std::lround(static_cast<double>(room.Height) * w / h));
  }
  fit_w = std::clamp(fit_w, 1, room.Width);
  fit_h = std::clamp(fit_h, 1, room.Height);
  return {room.X + (room.Width - fit_w) / 2, room.Y + (room.Height - fit_h) / 2, fit_w, fit_h};
}

}  // namespace lumora
