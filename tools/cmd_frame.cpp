// lmrtool frame: the picture the audience sees at one moment of a show,
// as a PNG file.
#include <iostream>
#include <string>
#include <vector>

#include "base/durable_file.h"
#include "platform/locale_language.h"
#include "projection/png_file.h"
#include "tools/picture_input.h"
#include "tools/subcommand.h"

namespace lumora::tool {
namespace {

// Draws one moment of a show into an RGB picture and stores it as a PNG. The arguments are first
// sorted into the time, the picture options and two file names. Only when these are complete is a
// picture maker opened, which fills a frame of the chosen size, and the PNG bytes then replace the
// output file in one step. A failure on the way returns 2 before that replacement, so an existing
// output stays as it was.
int Fail(UiLanguage lang, const std::string& de, const std::string& en, const std::string& nl) {
  std::cerr << "lmrtool frame: " << PickText(lang, de.c_str(), en.c_str(), nl.c_str()) << "\n";
  return 2;
}

int RunFrame(const std::vector<std::string>& args) {
  const UiLanguage lang = UiLanguageFromEnvironment();
  PictureOptions options;
  std::vector<std::string> files;
  // Optional, so that a missing --at can be told from a valid time of 0.
  std::optional<double> at;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--at") {
      // The test for a following argument must come first, as it keeps args[i + 1] in range. The
      // assignment stores the parsed time and tests it at once.
      if (!has_value || !(at = ParseShowSeconds(args[i + 1]))) {
        return Fail(lang, "--at braucht eine Zeit (M:SS.hh oder Sekunden)", "--at needs a time (M:SS.hh or seconds)",
                    "--at heeft een tijd nodig (M:SS.hh of seconden)");
      }
      ++i;
    } else if (const PictureOption taken = TakePictureOption("frame", lang, args, i, options);
               taken != PictureOption::NotMine) {
      // No message is added here, unlike the other refusals, which go through Fail.
      if (taken == PictureOption::Bad) return 2;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is too short to count as an option and is taken as a file name.
      return Fail(lang, "unbekannte Option '" + a + "'", "unknown option '" + a + "'", "onbekende optie '" + a + "'");
    } else {
      // File names may stand anywhere between the options; only their order counts, the show first
      // and the output second. The count is checked after the loop.
      files.push_back(a);
    }
  }
  if (files.size() != 2 || !at) {
    return Fail(lang, "Aufruf: lmrtool frame SHOW.LMR --at ZEIT AUS.png [--size BxH] [--slides ORDNER] [--layout DATEI]",
                "usage: lmrtool frame SHOW.LMR --at TIME OUT.png [--size WxH] [--slides DIR] [--layout FILE]",
                "gebruik: lmrtool frame SHOW.LMR --at TIJD UIT.png [--size BxH] [--slides MAP] [--layout BESTAND]");
  }
  options.Show = files[0];
  const std::string& out = files[1];
  // The output is replaced as a whole, so one name for both would put a picture in place of the
  // show.
  if (out == options.Show) return Fail(lang, "AUS darf nicht SHOW sein", "OUT must not be SHOW", "UIT mag niet SHOW zijn");

  QuietQtNotes("frame");
  auto maker = PictureMaker::Open("frame", lang, options, false);
  if (!maker) return 2;
  RgbFrame frame;
  // The size has to be set before Draw, which gets the frame as its only word on where to paint.
  frame.Width = options.Width;
  frame.Height = options.Height;
  maker->Draw(*at, frame);

  // Written beside OUT and renamed into place, so a failure leaves no
  // partial file.
  std::string reason;
  if (!ReplaceFileDurably(out, StoredPng(frame), std::string{}, &reason)) {
    return Fail(lang, out + " kann nicht geschrieben werden: " + reason, "cannot write " + out + ": " + reason,
                out + " kan niet worden geschreven: " + reason);
  }
  return 0;
}

const Register Frame({
    "frame",
    "write the picture of a show at one moment as a PNG file",
    "Usage: lmrtool frame SHOW.LMR --at TIME OUT.png [--size WxH] [--slides DIR] [--layout FILE]\n"
    "Draws what the audience sees at show time TIME: every cue before TIME\n"
    "applied at its moment, the lamps fading since, each projector's slide\n"
    "lit by its lamp and the light of a screen's projectors added.\n"
    "  --at TIME       the moment: M:SS.hh or seconds (75.5)\n"
    "  --size WxH      the picture's size in pixels, even (default 1280x720)\n"
    "  --slides DIR    the slide folder (default: SHOW.slides beside the show,\n"
    "                  or the folder SHOW.slides.ini names in [Slides] Folder=)\n"
    "  --layout FILE   the screens ([Screen1] Projectors=AB Left= Top= Width=\n"
    "                  Height=, as fractions of the picture); default: A+B, C+D,\n"
    "                  ... for the pairs the show uses\n"
    "The slide folder holds a folder per projector (A .. P) with the images\n"
    "named by tray position (1.jpg, 01.png). A slot without an image, or with\n"
    "one that cannot be read (its name and the reason are printed), shows a\n"
    "card with the projector's letter and the slot.\n"
    "Exit status: 0 written, 2 bad input (OUT is then left as it was).\n",
    RunFrame,
});

}  // namespace
}  // namespace lumora::tool
