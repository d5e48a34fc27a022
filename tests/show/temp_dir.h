// A fresh folder under /tmp for one test, removed with everything in it,
// and what the save tests read and check in it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "show/cue_table.h"
#include "show/show_file.h"

namespace lumora::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The names in a folder, sorted.
inline std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Writes a show file of the given cues through the show document's own
// writer, so that a test depends on nothing but the file format.
inline void WriteShow(const std::string& path, const std::vector<CueRecord>& cues) {
  CueTable t;
  for (std::size_t i = 0; i < cues.size(); ++i) t[i] = cues[i];
  t[cues.size()] = BlankCue();
  t.SetCueCount(static_cast<std::uint16_t>(cues.size()));
  const std::vector<std::uint8_t> bytes = ShowBytes(t, false);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// A show of `cues` plain cues 0.5 s apart, marked modified, to be saved.
inline void Fill(CueTable& t, int cues) {
  for (int i = 0; i < cues; ++i) {
    t[i] = BlankCue();
    t[i].Type = 2;
    t[i].Time = 10 * (i + 1);
  }
  t[cues] = BlankCue();
  t.SetCueCount(static_cast<std::uint16_t>(cues));
  t.SetModified(true);
}

// Looks at a show's name and its backup after each file-system step of a
// save (the step callback of ReplaceFileDurably): where a kill could come,
// the name holds the show being replaced or the new one, and the backup
// the older show or the one being replaced. Failures name the step.
struct RotationCheck {
  std::string show, backup;
  std::vector<std::uint8_t> older, old, fresh;
  int steps = 0;

  void operator()() {
    ++steps;
    const auto now = ReadAll(show);
    EXPECT_TRUE(now == old || now == fresh) << "after step " << steps << ": " << now.size() << " bytes";
    const auto bak = ReadAll(backup);
    EXPECT_TRUE(bak == older || bak == old) << "after step " << steps << ": " << bak.size() << " bytes";
  }
};

}  // namespace lumora::testing
