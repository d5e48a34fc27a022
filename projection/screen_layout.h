// Where the projectors throw their light in the picture. By default each
// pair in letter order (A+B, C+D, ...) shares a screen, for the pairs the
// show uses; a layout file can put any projectors on any screen at any
// place, as multivision shows put two or three on one screen or build a
// panorama.
//
// A layout file is an ini file with one section per screen, [Screen1],
// [Screen2], ... counted from 1 without gaps:
//
//   [Screen1]
//   Projectors=ABC      ; letters A..P, in either case, spaces and commas allowed
//   Left=0              ; place and size in the picture, as fractions 0..1
//   Top=0
//   Width=0.5
//   Height=1
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "controller/cue_effect.h"
#include "show/cue_record.h"

namespace lumora {

// A rectangle as fractions of the picture's width and height.
struct PlaceRect {
  double Left = 0, Top = 0, Width = 1, Height = 1;
  bool operator==(const PlaceRect&) const = default;
};

struct PixelRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct Screen {
  std::uint16_t Projectors = 0;  // bit n = projector 'A' + n
  PlaceRect Place;
  bool operator==(const Screen&) const = default;
};

struct ScreenLayout {
  std::vector<Screen> Screens;
};

// The projectors a show's cues move (every type that acts on lamps or
// trays; relays and CTRL telegrams are not projectors).
std::uint16_t ProjectorsUsed(std::span<const CueRecord> cues);

// One screen per used pair, A+B first, arranged in the rows and columns
// that give the slides the largest size in a picture of that aspect
// (width / height). A show that uses no projector gets the screen of A+B.
ScreenLayout DefaultLayout(std::uint16_t used, double aspect);

// A layout file's text; nullopt with a reason in `error` when it is not one.
std::optional<ScreenLayout> ParseLayout(std::string_view text, std::string& error);

// The pixels of a place in a picture of width x height.
PixelRect ToPixels(const PlaceRect& place, int width, int height);

// The largest rectangle of shape w:h centred in `room` (the 3:2 area of a
// screen, or an image of its own shape fitted into that area).
PixelRect FitCentred(const PixelRect& room, int w, int h);

// The 3:2 area of a screen that slides are thrown onto.
inline PixelRect SlideArea(const PixelRect& screen) { return FitCentred(screen, 3, 2); }

}  // namespace lumora
