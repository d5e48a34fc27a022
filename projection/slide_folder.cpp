#include "projection/slide_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/plain_ini.h"

namespace lumora {

namespace fs = std::filesystem;

namespace {

std::string WithoutExtension(const std::string& show_path) {
  const fs::path p(show_path);
  return (p.parent_path() / p.stem()).string();
}

// The tray position a file name stands for: its name before the first dot,
// all digits, 1..80; -1 for any other name.
int SlotOfName(const std::string& name) {
  const std::size_t dot = name.find('.');
  const std::string digits = name.substr(0, dot);
  if (digits.empty() || digits.size() > 6 || dot == std::string::npos || dot + 1 == name.size()) return -1;
  int slot = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    slot = slot * 10 + (c - '0');
  }
  return slot >= 1 && slot < SlideRing ? slot : -1;
}

}  // namespace

std::string SlideChoiceFile(const std::string& show_path) { return WithoutExtension(show_path) + ".slides.ini"; }

namespace {

// A path the show's slide choice file names under `key`, relative paths
// from the show's folder; "" when it names none.
std::string ChosenPath(const std::string& show_path, const char* key) {
  if (const auto ini = PlainIni::Load(SlideChoiceFile(show_path))) {
    if (const auto value = ini->Value("Slides", key); value && !value->empty()) {
      const fs::path chosen(*value);
      return chosen.is_absolute() ? chosen.string() : (fs::path(show_path).parent_path() / chosen).string();
    }
  }
  return {};
}

}  // namespace

std::string SlideFolderFor(const std::string& show_path) {
  std::string chosen = ChosenPath(show_path, "Folder");
  return chosen.empty() ? WithoutExtension(show_path) + ".slides" : chosen;
}

std::string LayoutFileFor(const std::string& show_path) { return ChosenPath(show_path, "Layout"); }

SlideIndex::SlideIndex(const std::string& folder) {
  std::error_code ec;
  exists_ = fs::is_directory(folder, ec);
  if (!exists_) return;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != 1 || !entry.is_directory(ec)) continue;
    const char up = static_cast<char>(name[0] >= 'a' && name[0] <= 'p' ? name[0] - 'a' + 'A' : name[0]);
    if (up < 'A' || up > 'P') continue;
    auto& files = files_[static_cast<std::size_t>(up - 'A')];
    // Both A and a may exist; names are taken in sorted order so that the
    // choice between 1.png and 01.jpg does not depend on the directory.
    std::vector<std::string> names;
    for (const auto& image : fs::directory_iterator(entry.path(), ec)) {
      if (image.is_regular_file(ec)) names.push_back(image.path().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& path : names) {
      const int slot = SlotOfName(fs::path(path).filename().string());
      if (slot > 0) files.emplace(slot, path);
    }
  }
}

std::string SlideIndex::ImageFile(int projector, int slide) const {
  if (projector < 0 || projector >= ProjectorCount) return {};
  const auto& files = files_[static_cast<std::size_t>(projector)];
  const auto it = files.find(slide);
  return it == files.end() ? std::string{} : it->second;
}

}  // namespace lumora
