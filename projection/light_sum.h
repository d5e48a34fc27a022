// The picture as light: every projector adds its slide, in linear light,
// scaled by its lamp, to its screen; the sum is clipped and encoded to
// sRGB. A projector at half level gives half the light, as a lamp does,
// and two lamps on one screen add as light adds, not as paint mixes.
#pragma once

#include <cstdint>
#include <vector>

#include "projection/picture_state.h"
#include "projection/screen_layout.h"

namespace lumora {

// A slide prepared for one screen size: the 3:2 area of that screen, the
// image fitted inside, in linear light, 0..65535 per channel, R G B a pixel,
// rows top to bottom.
struct LinearImage {
  int Width = 0, Height = 0;
  std::vector<std::uint16_t> Rgb;
};

// The picture: sRGB, 8 bits a channel, R G B a pixel, rows top to bottom.
struct RgbFrame {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Rgb;
};

// sRGB 8-bit value to linear 0..65535, and back (rounded to the nearest).
std::uint16_t DecodeSrgb(std::uint8_t value);
std::uint8_t EncodeSrgb(std::uint16_t linear);
// The 256 linear values of DecodeSrgb, for loops over many pixels.
const std::uint16_t* SrgbDecodeTable();

// Where the slides come from, at the size of a screen's 3:2 area.
class SlideSource {
 public:
  virtual ~SlideSource() = default;
  // A slide the picture will need: now (it is lit and about to be drawn, so
  // it may be read alongside the others) or soon (the next of its tray).
  virtual void Prepare(int p, int slide, int width, int height, bool now) = 0;
  // The slide `slide` (1..80) of projector p (0..15), width x height; it
  // stays valid until the next call of FrameDone. Called only from the
  // thread that draws.
  virtual const LinearImage& Slide(int p, int slide, int width, int height) = 0;
  // The picture is drawn; what it did not use nor prepare may go.
  virtual void FrameDone() = 0;
};

// Draws the picture at frame's size (set Width and Height; Rgb is sized
// here): black, and on each screen of the layout the light of its
// projectors.
void ComposePicture(const PictureState& state, const ScreenLayout& layout, SlideSource& slides, RgbFrame& frame);

}  // namespace lumora
