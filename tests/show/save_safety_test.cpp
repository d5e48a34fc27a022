// Saving over a show as people really keep them: killed half-way, behind
// a symbolic link, with their own permissions or read-only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/durable_file.h"
#include "show/show_file.h"
#include "tests/show/temp_dir.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::Fill;
using testing::Names;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Answers Yes to whatever it is asked, so a save that fails in a test was not declined by the
// user.
struct Boxes : MessageBoxService {
  std::vector<std::string> texts;
  MsgAnswer ShowMessage(MsgKind, MsgButtons, const std::string& text) override {
    texts.push_back(text);
    return MsgAnswer::Yes;
  }
};

// A process id that belongs to no process: a child that has ended.
pid_t DeadPid() {
  pid_t pid = ::fork();
  // _exit skips the exit handlers and the buffered output that the child copied from the test
  // process.
  if (pid == 0) ::_exit(0);
  // Until it is waited for, an ended child is a zombie whose id still counts as a process, so the
  // wait is what makes the id a dead one.
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

TEST(SaveSafety, AtEveryStepOfASaveTheShowsNameHoldsTheOldOrTheNewShow) {
  TempDir dir;
  const std::vector<std::uint8_t> older = {'o', 'l', 'd'};
  const std::vector<std::uint8_t> old = {'c', 'u', 'r', 'r', 'e', 'n', 't'};
  const std::vector<std::uint8_t> fresh = {'n', 'e', 'w', ' ', 's', 'h', 'o', 'w'};
  WriteAll(dir / "A.BAK", older);
  WriteAll(dir / "A.LMR", old);
  // Where a kill could come: the show's name is never missing, and the
  // backup holds the older show or the one being replaced.
  testing::RotationCheck check{dir / "A.LMR", dir / "A.BAK", older, old, fresh};
  std::string reason;
  // The callback refers to check instead of copying it, so the steps it counts can be read
  // afterwards. Without the lower bound on them, a save that never called back would pass
  // unexamined.
  ASSERT_TRUE(ReplaceFileDurably(dir / "A.LMR", fresh, dir / "A.BAK", &reason, [&] { check(); })) << reason;
  EXPECT_GE(check.steps, 4);
  EXPECT_EQ(ReadAll(dir / "A.LMR"), fresh);
  EXPECT_EQ(ReadAll(dir / "A.BAK"), old);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"A.BAK", "A.LMR"}));
}

// A temporary is named after its target, the saving process and a number, as in .A.LMR.123.0.tmp.
// Only those of this show or its backup whose process is gone may go; removing a running process's
// file would break its save.
TEST(SaveSafety, ASaveOrAnOpenRemovesTheTemporariesOfKilledSavesOnly) {
  const auto always = [](const std::string&) { return true; };
  struct Case {
    const char* what;
    std::function<void(const std::string& show)> act;
  };
  const Case cases[] = {
      {"save",
       [&](const std::string& show) {
         CueTable table;
         ShowDocument doc;
         Fill(table, 1);
         ASSERT_TRUE(SaveShow(doc, table, show, false, always, nullptr));
         Fill(table, 2);
         ASSERT_TRUE(SaveShow(doc, table, show, false, always, nullptr));
       }},
      {"open",
       [&](const std::string& show) {
         CueTable table;
         ShowDocument doc;
         ASSERT_TRUE(LoadFile(doc, table, show));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string dead = std::to_string(DeadPid());
    const std::string alive = std::to_string(::getppid());  // a save that may still run
    const std::vector<std::string> stale = {".A.LMR." + dead + ".0.tmp", ".A.LMR." + dead + ".17.tmp",
                                            ".A.BAK." + dead + ".3.tmp"};
    // Each of these misses one condition: its process runs, it belongs to another show, it has no
    // process number, or it is not named like a temporary at all.
    const std::vector<std::string> kept = {".A.LMR." + alive + ".0.tmp", ".B.LMR." + dead + ".0.tmp", ".A.LMR.x.0.tmp",
                                           "A.LMR.notes"};
    {
      // This save comes before the leftovers are planted, so their removal can only be the work of
      // act.
      CueTable table;
      ShowDocument doc;
      Fill(table, 1);
      ASSERT_TRUE(SaveShow(doc, table, dir / "A.LMR", false, always, nullptr));
    }
    for (const auto& n : stale) WriteAll(dir / n, {'x'});
    for (const auto& n : kept) WriteAll(dir / n, {'x'});
    c.act(dir / "A.LMR");
    for (const auto& n : stale) EXPECT_FALSE(fs::exists(dir / n)) << n;
    for (const auto& n : kept) EXPECT_TRUE(fs::exists(dir / n)) << n;
  }
}

TEST(SaveSafety, SavingThroughASymbolicLinkWritesTheTargetAndKeepsTheLink) {
  TempDir dir;
  fs::create_directory(dir / "real");
  CueTable table;
  ShowDocument doc;
  Fill(table, 1);
  ASSERT_TRUE(SaveShow(
      doc, table, dir / "real/B.LMR", false, [](const std::string&) { return true; }, nullptr));
  const auto first = ReadAll(dir / "real/B.LMR");
  // The link's text is relative and is resolved from the folder that holds the link, not from the
  // working directory.
  fs::create_symlink("real/B.LMR", dir / "A.LMR");

  ShowDocument viaLink;
  ASSERT_TRUE(LoadFile(viaLink, table, dir / "A.LMR"));
  // Loading from a given path leaves the document's own name alone, so the test sets it.
  viaLink.CurrentFileName = dir / "A.LMR";
  Fill(table, 3);
  std::string failure;
  ASSERT_TRUE(SaveShow(
      viaLink, table, dir / "A.LMR", false, [](const std::string&) { return true; }, &failure))
      << failure;
  // A rename onto A.LMR itself would have put a plain file in the link's place.
  EXPECT_TRUE(fs::is_symlink(dir / "A.LMR"));
  EXPECT_EQ(ReadAll(dir / "real/B.LMR").size(), ShowHeaderSize + 3 * CueRecordSize);
  EXPECT_EQ(ReadAll(dir / "real/B.BAK"), first);  // the backup is the target's
  EXPECT_FALSE(fs::exists(dir / "A.BAK"));
  EXPECT_EQ(viaLink.CurrentFileName, dir / "A.LMR");  // the user's name stays
}

TEST(SaveSafety, ANewVersionKeepsTheShowsPermissions) {
  // A mode given only at creation is cut by the umask: with the usual 022, 0664 would come out as
  // 0644. 0600 shows that a private show does not become readable to others.
  for (auto mode : {fs::perms(0640), fs::perms(0600), fs::perms(0664)}) {
    TempDir dir;
    CueTable table;
    ShowDocument doc;
    Fill(table, 1);
    ASSERT_TRUE(SaveShow(
        doc, table, dir / "A.LMR", false, [](const std::string&) { return true; }, nullptr));
    fs::permissions(dir / "A.LMR", mode);
    Fill(table, 2);
    ASSERT_TRUE(SaveShow(
        doc, table, dir / "A.LMR", false, [](const std::string&) { return true; }, nullptr));
    EXPECT_EQ(fs::status(dir / "A.LMR").permissions(), mode);
    EXPECT_EQ(fs::status(dir / "A.BAK").permissions(), mode);
  }
}

TEST(SaveSafety, AReadOnlyShowIsRefusedInTheUsersLanguage) {
  struct Case {
    UiLanguage lang;
    const char* text;
  };
  // The German text is split after \xBC because a hex escape takes in all hex digits that follow,
  // and the b of the next word is one.
  const Case cases[] = {
      {UiLanguage::German,
       "Datei %s ist schreibgesch\xC3\xBCtzt und wird nicht \xC3\xBC"
       "berschrieben."},
      {UiLanguage::English, "File %s is read-only and is not overwritten."},
      {UiLanguage::Dutch, "Bestand %s is alleen-lezen en wordt niet overschreven."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    CueTable table;
    ShowDocument doc;
    Fill(table, 1);
    ASSERT_TRUE(SaveShow(
        doc, table, dir / "A.LMR", false, [](const std::string&) { return true; }, nullptr));
    const auto before = ReadAll(dir / "A.LMR");
    // Replacing a file by rename needs write permission on the folder only, so mode 0444 would not
    // stop a save by itself; the refusal has to come from a look at the file.
    fs::permissions(dir / "A.LMR", fs::perms(0444));
    Fill(table, 2);
    Boxes boxes;
    // The document saved this name last, so no overwrite question comes first and the one box
    // counted below is the refusal.
    EXPECT_FALSE(SaveShow(doc, table, dir / "A.LMR", false, boxes, c.lang));
    std::string expected = c.text;
    expected.replace(expected.find("%s"), 2, dir / "A.LMR");
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], expected);
    EXPECT_EQ(ReadAll(dir / "A.LMR"), before);
    EXPECT_FALSE(fs::exists(dir / "A.BAK"));
    EXPECT_TRUE(table.Modified());
    // Below the dialogs too: the file layer refuses it with the reason.
    std::string reason;
    EXPECT_FALSE(ReplaceFileDurably(dir / "A.LMR", {'x'}, dir / "A.BAK", &reason));
    EXPECT_EQ(reason, std::strerror(EACCES));
    EXPECT_EQ(ReadAll(dir / "A.LMR"), before);
  }
}

}  // namespace
}  // namespace lumora
