// lmrtool undump as a program: a show's dump piped back gives the same
// show, byte for byte where no cue holds a value that no cell shows, and
// text that is no dump is refused without touching the output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/durable_file.h"
#include "show/cue_table.h"
#include "show/show_file.h"
#include "tests/show/temp_dir.h"
#include "tests/support/run_tool.h"

namespace lumora {
namespace {

using testing::ReadAll;
using testing::RunProgram;
using testing::SiblingProgram;
using testing::Slurp;
using testing::TempDir;
using testing::ToolResult;
using testing::WriteAll;

// Where two files first differ, as "record N byte M", or "equal".
std::string FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) {
      return "record " + std::to_string(i / 32) + " byte " + std::to_string(i % 32) + ": " + std::to_string(a[i]) +
             " against " + std::to_string(b[i]);
    }
  }
  return a.size() == b.size() ? "equal" : "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

// script sees lmrtool as $1, the folder as $2 and show as $3.
ToolResult Shell(const TempDir& dir, const std::string& script, const std::string& show) {
  return RunProgram("/bin/sh", {"-c", script, "sh", SiblingProgram("lmrtool"), dir.path(), show}, dir.path());
}

// Every cue type with values its cells show, comments with an umlaut and a
// control character, both marks.
std::vector<std::uint8_t> EveryTypeShow() {
  CueTable table;
  int n = 0;
  for (std::uint8_t type = 0; type < 16; ++type) {
    CueRecord r = BlankCue();
    r.Type = type;
    r.Time = 37 * n + (type == 9 ? 130000 : 0);  // one time in the seconds form
    r.Target = type == 10 ? 2 : static_cast<std::uint16_t>(0x8001u << (type % 2));
    const bool showsParam = !(type == 0 || type == 5 || type == 6 || type == 8 || type == 9 || type == 15);
    r.Param = type == 4 ? 10 : showsParam ? static_cast<std::uint8_t>(type * 13) : 0;
    r.Level = (type == 3 || type == 4) ? 7 : type == 10 ? 0xAB : 0;
    r.Flags = static_cast<std::uint8_t>(type % 8);
    const std::string comment = type == 5 ? "K\xE4se\tund Brot" : "cue " + std::to_string(type);
    std::copy(comment.begin(), comment.end(), r.Comment.begin());
    table[n++] = r;
  }
  table[n] = BlankCue();
  table.SetCueCount(static_cast<std::uint16_t>(n));
  table.SortCues();
  for (int i = 0; i < n; ++i) table[i].SortIndex = 0;  // the sort number no cell shows
  return ShowBytes(table, false);
}

TEST(LmrtoolUndump, TheDumpPipedBackIsTheSameShowInBothTimeForms) {
  TempDir dir;
  WriteAll(dir / "EVERY.LMR", EveryTypeShow());
  for (const std::string& show : {dir / "EVERY.LMR", std::string(DEMO_SHOW_PATH)}) {
    for (const char* form : {"", "--seconds"}) {
      const ToolResult run = Shell(dir, std::string("\"$1\" dump \"$3\" ") + form +
                                            " | \"$1\" undump - \"$2/COPY.LMR\" && \"$1\" dump \"$2/COPY.LMR\" " +
                                            form + " > \"$2/copy.txt\" && \"$1\" dump \"$3\" " + form +
                                            " > \"$2/show.txt\"",
                                   show);
      ASSERT_EQ(run.status, 0) << show << form << run.err;
      EXPECT_EQ(Slurp(dir / "copy.txt"), Slurp(dir / "show.txt")) << show << form;
      EXPECT_EQ(FirstDifference(ReadAll(dir / "COPY.LMR"), ReadAll(show)), "equal") << show << form;
    }
  }
  // Each undump after the first kept the show it replaced as the backup.
  EXPECT_EQ(FirstDifference(ReadAll(dir / "COPY.BAK"), ReadAll(DEMO_SHOW_PATH)), "equal");
}

TEST(LmrtoolUndump, TextThatIsNoDumpIsRefusedAndNothingIsWritten) {
  TempDir dir;
  WriteAll(dir / "OLD.LMR", EveryTypeShow());
  const std::string text = "\t 0:01.00\t\tALTN\tA\n\t 0:02.00\t\tALTX\tB\n";
  WriteAll(dir / "bad.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"undump", dir / "bad.txt", dir / "OLD.LMR"},
       2,
       "lmrtool undump: " + (dir / "bad.txt") + ", line 2: no cue type (\"0:02.00  ALTX B\")\n"},
      {{"undump", dir / "missing.txt", dir / "OLD.LMR"},
       1,
       "lmrtool undump: cannot read " + (dir / "missing.txt") + ": No such file or directory\n"},
      {{"undump", dir / "bad.txt"}, 2, ""},
      {{"undump", "--frobnicate", dir / "bad.txt", dir / "OLD.LMR"}, 2, ""},
  };
  for (const Case& c : cases) {
    const ToolResult run = RunProgram(SiblingProgram("lmrtool"), c.args, dir.path());
    EXPECT_EQ(run.status, c.status) << c.args[1];
    if (!c.err.empty()) {
      EXPECT_EQ(run.err, c.err);
    }
    EXPECT_FALSE(run.err.empty());
    EXPECT_EQ(ReadAll(dir / "OLD.LMR"), EveryTypeShow()) << c.args[1];
    EXPECT_FALSE(PathExists(dir / "OLD.BAK"));
  }
}

}  // namespace
}  // namespace lumora
