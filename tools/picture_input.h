// What lmrtool frame and lmrtool video share: reading the show, the slide
// folder and the screen layout from the command line, the picture size and
// show times as the user types them, and drawing one picture.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ui_language.h"
#include "projection/light_sum.h"
#include "projection/picture_state.h"
#include "projection/screen_layout.h"
#include "projection/slide_images.h"
#include "show/cue_record.h"

namespace lumora::tool {

// "M:SS.hh", "M:SS", or seconds with an optional fraction ("75", "75.5").
std::optional<double> ParseShowSeconds(const std::string& text);

// "WxH" with both from 16 to 7680 and even (video encoders need even sizes).
bool ParsePictureSize(const std::string& text, int& width, int& height);

// The options both commands take besides their own.
struct PictureOptions {
  std::string Show;
  std::string Slides;  // --slides, or "" for the show's own folder
  std::string Layout;  // --layout, or "" for the default pairs
  int Width = 1280, Height = 720;
};

// The show, its slides and its screens, ready to draw.
class PictureMaker {
 public:
  // Reads the show, the layout and the slide folder; on bad input prints
  // the reason (prefixed with `command`) and returns nullptr. A missing
  // slide folder of the show's own is noted and leaves cards everywhere;
  // a missing --slides folder is bad input.
  // look_ahead: prepare the next slide of every tray while drawing (for
  // a run of pictures, not for one).
  static std::unique_ptr<PictureMaker> Open(const std::string& command, UiLanguage lang, const PictureOptions& options,
                                            bool look_ahead);

  // The picture at a show time.
  void Draw(double seconds, RgbFrame& frame);

  double LastCueSeconds() const;
  std::size_t CueCount() const { return cues_.size(); }

 private:
  PictureMaker() = default;
  std::vector<CueRecord> cues_;
  ScreenLayout layout_;
  std::unique_ptr<ShowTimeline> timeline_;
  std::unique_ptr<SlideCache> slides_;
};

// Qt's own notes kept off the terminal, its errors prefixed with the
// command. Neither command needs a GUI session: images are read and cards
// drawn on plain QImages.
void QuietQtNotes(const char* command);

}  // namespace lumora::tool
