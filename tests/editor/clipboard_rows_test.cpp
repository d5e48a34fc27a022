// Copied rows in both clipboard forms: pasted back they are the same
// records; their text read by lmrtool undump and dumped again is the same
// text; text that is no dump form is refused naming its first bad line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "editor/block_ops.h"
#include "editor/grid_refresh.h"
#include "editor/clipboard_rows.h"
#include "show/dump_text.h"
#include "tests/show/temp_dir.h"
#include "tests/support/run_tool.h"

namespace lumora {
namespace {

CueRecord Cue(CueType type, std::int32_t time, const char* comment, std::uint8_t flags = 0) {
  CueRecord r = BlankCue();
  r.Type = static_cast<std::uint8_t>(type);
  r.Time = time;
  r.Target = 0x8005;
  r.Param = type == CueType::Tray ? 12 : 4;
  r.Level = type == CueType::Fade ? 7 : 0;
  r.Flags = flags;
  for (std::size_t i = 0; comment[i] != '\0' && i < CommentLength; ++i) r.Comment[i] = comment[i];
  return r;
}

class ClipboardRows : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<CueRecord> cues = {
        Cue(CueType::Altn, 0, "start"), Cue(CueType::Fade, 45, "f\xFC" "r alle", BlockMark | WaitMark),
        Cue(CueType::Tray, 60, "tray"), Cue(CueType::Diss, 200, "last", BlockMark | RelativeMark)};
    for (std::size_t i = 0; i < cues.size(); ++i) table[i] = cues[i];
    table[cues.size()] = BlankCue();
    table.SetCueCount(static_cast<std::uint16_t>(cues.size()));
  }
  CueTable table;
  NoGridRefresh grid;
};

TEST_F(ClipboardRows, TheMarkedRowsOrElseTheCurrentRow) {
  EXPECT_EQ(RowsToCopy(table, 0), (std::vector<int>{1, 3}));
  RemoveBlockMarkers(table, grid);
  EXPECT_EQ(RowsToCopy(table, 2), (std::vector<int>{2}));
  EXPECT_EQ(RowsToCopy(table, 4), std::vector<int>{}) << "the entry row is no cue";
}

// Both forms give the copied records back; the block form also the
// fields no cell shows.
TEST_F(ClipboardRows, CopyThenPasteGivesTheRowsInEitherForm) {
  table[1].SortIndex = 9;  // in the file, in no cell
  const CopiedRows copied = CopyRows(table, {1, 3}, false);
  const PasteRead fromCues = ReadPaste(copied.Cues, copied.Text, table.CueCount(), UiLanguage::English);
  ASSERT_EQ(fromCues.Error, "");
  EXPECT_EQ(fromCues.Cues, (std::vector<CueRecord>{table[1], table[3]}));

  const PasteRead fromText = ReadPaste({}, copied.Text, table.CueCount(), UiLanguage::English);
  ASSERT_EQ(fromText.Error, "");
  CueRecord shown = table[1];
  shown.SortIndex = 0;
  EXPECT_EQ(fromText.Cues, (std::vector<CueRecord>{shown, table[3]}));

  PlaceLoadedBlock(table, grid, fromCues.Cues, true, 2);
  ASSERT_EQ(table.CueCount(), 6);
  // The first pasted row lands on the current row's time, the second keeps
  // its distance; both are marked as a loaded block is.
  std::vector<std::int32_t> times;
  int marked = 0;
  for (int i = 0; i < 6; ++i) {
    times.push_back(table[static_cast<std::size_t>(i)].Time);
    marked += table[static_cast<std::size_t>(i)].has(BlockMark) ? 1 : 0;
  }
  EXPECT_EQ(times, (std::vector<std::int32_t>{0, 45, 60, 60, 200, 60 + 200 - 45}));
  EXPECT_EQ(marked, 2);
}

TEST_F(ClipboardRows, TextThatIsNoDumpIsRefusedAtItsFirstBadLine) {
  const std::string good = CopyRows(table, {0}, false).Text;
  struct Case {
    std::string text;
    const char* line;
  };
  const Case cases[] = {
      {"Dear diary,\n", "1"},
      {good + "X\t00:01.00\t\tALTX\n", "2"},
      {good + good + "\t99:99.99\n", "3"},
  };
  for (const Case& c : cases) {
    const PasteRead read = ReadPaste({}, c.text, table.CueCount(), UiLanguage::English);
    EXPECT_TRUE(read.Cues.empty()) << c.text;
    EXPECT_NE(read.Error.find(std::string("line ") + c.line), std::string::npos) << read.Error;
  }
}

TEST_F(ClipboardRows, PastedRowsMustFitTheTable) {
  std::string text;
  CueTable big;
  for (int i = 0; i < 1990; ++i) big[static_cast<std::size_t>(i)] = Cue(CueType::Snap, i, "");
  big[1990] = BlankCue();
  big.SetCueCount(1990);
  const CopiedRows many = CopyRows(big, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false);
  EXPECT_EQ(ReadPaste(many.Cues, many.Text, 1990, UiLanguage::English).Error, "No memory available");
  EXPECT_EQ(ReadPaste({}, many.Text, 1990, UiLanguage::English).Error, "No memory available");
  EXPECT_EQ(ReadPaste({}, many.Text, 1989, UiLanguage::English).Error, "");
}

// The copied text of a whole show, rebuilt by lmrtool undump and dumped
// again, is that text (with the entry row and count line the dump adds).
TEST_F(ClipboardRows, CopiedTextThroughUndumpAndDumpIsTheSameText) {
  testing::TempDir dir;
  for (bool seconds : {false, true}) {
    const CopiedRows copied = CopyRows(table, {0, 1, 2, 3}, seconds);
    {
      std::ofstream out(dir.path() + "/rows.txt", std::ios::binary);
      out << copied.Text;
    }
    const std::string show = dir.path() + "/COPY.LMR";
    const auto undump = testing::RunProgram(testing::SiblingProgram("lmrtool"),
                                            {"undump", dir.path() + "/rows.txt", show}, dir.path());
    ASSERT_EQ(undump.status, 0) << undump.err;
    std::vector<std::string> dumpArgs = {"dump", show};
    if (seconds) dumpArgs.push_back("--seconds");
    const auto dump = testing::RunProgram(testing::SiblingProgram("lmrtool"), dumpArgs, dir.path());
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.out, DumpShow(table, seconds));
    EXPECT_EQ(dump.out.substr(0, copied.Text.size()), copied.Text);
  }
}

}  // namespace
}  // namespace lumora
