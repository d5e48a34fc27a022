// The shows opened or saved last, newest first, as the File menu lists
// them. They are kept in lumora.ini, section [RecentShows], keys Show1 to
// Show4, each the show's full path, so that the list is the same from any
// folder the program is started in.
#pragma once

#include <string>
#include <vector>

namespace lumora {

class RecentShows {
 public:
  static constexpr std::size_t Count = 4;

  // iniPath: the lumora.ini of the settings folder.
  explicit RecentShows(std::string iniPath) : iniPath_(std::move(iniPath)) {}

  // Reads the list; a missing file or section is an empty list.
  void Load();
  const std::vector<std::string>& Shows() const { return shows_; }

  // path goes first (made absolute), once only; the fifth falls off. False
  // when lumora.ini could not be written (reason says why); the list in
  // memory has changed anyway.
  bool Add(const std::string& path, std::string* reason);
  bool Remove(const std::string& path, std::string* reason);

 private:
  bool Write(std::string* reason) const;

  std::string iniPath_;
  std::vector<std::string> shows_;
};

}  // namespace lumora
