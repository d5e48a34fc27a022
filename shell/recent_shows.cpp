/*
 * Keeps the recent shows, newest first, in one section of the ini file. Add and Remove change the
 * list in memory and then let Write store it whole; when that fails they return false with the
 * reason, but the change in memory stays.
 */
#include "shell/recent_shows.h"

#include <algorithm>
#include <filesystem>

#include "base/durable_file.h"
#include "platform/plain_ini.h"

namespace lumora {

namespace {

constexpr const char* Section = "RecentShows";

std::string KeyOf(std::size_t i) { return "Show" + std::to_string(i + 1); }

// Gives one file one spelling, by text alone and without following links: /s/x/../a.LMR becomes
// /s/a.LMR. On an error the path is kept as given.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.lexically_normal().string();
}

}  // namespace

void RecentShows::Load() {
  shows_.clear();
  const std::optional<PlainIni> ini = PlainIni::Load(iniPath_);
  if (!ini) return;
  for (std::size_t i = 0; i < Count; ++i) {
    std::optional<std::string> v = ini->Value(Section, KeyOf(i));
    // Gaps close up: Show1=A, an empty Show2 and Show3=B load as A, B, and the next write stores B
    // as Show2.
    if (v && !v->empty() && std::find(shows_.begin(), shows_.end(), *v) == shows_.end()) shows_.push_back(*v);
  }
}

bool RecentShows::Add(const std::string& path, std::string* reason) {
  const std::string full = Absolute(path);
  // Erased first, so a listed show moves to the front instead of appearing twice: adding C to A,
  // B, C gives C, A, B.
  std::erase(shows_, full);
  shows_.insert(shows_.begin(), full);
  if (shows_.size() > Count) shows_.resize(Count);
  return Write(reason);
}

bool RecentShows::Remove(const std::string& path, std::string* reason) {
  // The path must be spelled as in the list, since it is not made absolute here.
  std::erase(shows_, path);
  return Write(reason);
}

bool RecentShows::Write(std::string* reason) const {
  // The rest of lumora.ini (ports, placement, the user's comments) stays
  // as it is; only this section is written anew.
  std::vector<std::uint8_t> old;
  std::string why;
  // A file that exists but cannot be read ends the write, because replacing it from an empty text
  // would lose its other sections.
  if (PathExists(iniPath_) && !ReadFileBytes(iniPath_, 1 << 20, old, nullptr, &why)) {
    if (reason) *reason = iniPath_ + ": " + why;
    return false;
  }
  std::vector<PlainIni::Setting> settings;
  for (std::size_t i = 0; i < shows_.size(); ++i) settings.push_back({KeyOf(i), shows_[i]});
  const std::string text = PlainIni::ReplaceSection(
      std::string_view(reinterpret_cast<const char*>(old.data()), old.size()), Section, settings);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(iniPath_).parent_path(), ec);
  if (!ReplaceFileDurably(iniPath_, std::vector<std::uint8_t>(text.begin(), text.end()), std::string{}, &why)) {
    if (reason) *reason = iniPath_ + ": " + why;
    return false;
  }
  return true;
}

}  // namespace lumora
