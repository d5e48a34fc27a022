// Where a show's slide images lie. A show NAME.LMR keeps them in the folder
// NAME.slides beside it, unless the small ini file NAME.slides.ini beside
// the show names another:
//
//   [Slides]
//   Folder=/media/archive/Wedding 1994   ; relative paths start at the show's folder
//   Layout=screens.ini                   ; the screens (see screen_layout.h); default: pairs
//
// The show file itself knows nothing of slides. Inside the folder each
// projector has a subfolder A .. P (either case); a slide is the image
// named by its tray position, with or without leading zeros, in any image
// format (1.jpg, 01.png, 001.tif).
#pragma once

#include <array>
#include <map>
#include <string>

#include "controller/cue_effect.h"

namespace lumora {

// The ini file that may choose a show's slide folder: NAME.slides.ini for NAME.LMR.
std::string SlideChoiceFile(const std::string& show_path);

// The slide folder of a show: the ini's choice, else NAME.slides beside it.
std::string SlideFolderFor(const std::string& show_path);

// The screen layout file the ini chooses, or "" for the default pairs.
std::string LayoutFileFor(const std::string& show_path);

// The slide images found in a folder, looked up once.
class SlideIndex {
 public:
  SlideIndex() = default;
  // Reads the folder's projector subfolders; a missing folder or subfolder
  // simply holds no images.
  explicit SlideIndex(const std::string& folder);

  bool FolderExists() const { return exists_; }
  // The image file of a slot, or "" when there is none.
  std::string ImageFile(int projector, int slide) const;

 private:
  bool exists_ = false;
  std::array<std::map<int, std::string>, ProjectorCount> files_;
};

}  // namespace lumora
