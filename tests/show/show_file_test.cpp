/*
 * Checks the way of a cue table into a show file and back: the byte layout, odd and foreign files,
 * block files, backups, the boxes shown and what a failed save leaves behind. Tests either build
 * file bytes by hand from a header and encoded cues and load them, or fill a CueTable and send it
 * through SaveShow and LoadFile. The ShowDocument carries the names between these calls: saving to
 * the last saved name asks nothing, while another existing file brings the overwrite question.
 * Table, document and disk are checked after a failure too, since a failed save must change none
 * of them.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "show/show_file.h"
#include "tests/show/temp_dir.h"

namespace lumora {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Answers message boxes from a script and remembers what they said.
struct ScriptedBoxes : MessageBoxService {
  // Used up from the front, one for each box. Once none is left the answer is Ok, so a test that
  // expects only an error box needs no script.
  std::deque<MsgAnswer> answers;
  std::vector<std::string> texts;
  std::vector<MsgKind> kinds;
  MsgAnswer ShowMessage(MsgKind kind, MsgButtons, const std::string& text) override {
    texts.push_back(text);
    kinds.push_back(kind);
    if (answers.empty()) return MsgAnswer::Ok;
    const MsgAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
};

// Counts both kinds of notice together: zero means that the table was not touched, more than zero
// that a grid would have been told to redraw.
struct NoListener : CueTableListener {
  int calls = 0;
  void CueCountChanged(std::uint16_t) override { ++calls; }
  void RowsChanged(std::uint16_t, std::uint16_t) override { ++calls; }
};

CueRecord Cue(std::int32_t time, const char* comment = "", std::uint8_t flags = 0) {
  CueRecord r = BlankCue();
  r.Type = 2;
  r.Time = time;
  r.Target = 0x0003;
  r.Param = 4;
  r.Flags = flags;
  // Copies at most the 20 bytes of the field and no closing NUL; a shorter comment keeps the blank
  // cue's own bytes behind it.
  std::memcpy(r.Comment.data(), comment, std::min<std::size_t>(std::strlen(comment), 20));
  return r;
}

void Fill(CueTable& t, const std::vector<CueRecord>& cues) {
  for (std::size_t i = 0; i < cues.size(); ++i) t[i] = cues[i];
  // The row behind the last cue is the entry row and has to be blank, so the table needs one free
  // row more than there are cues.
  t[cues.size()] = BlankCue();
  t.SetCueCount(static_cast<std::uint16_t>(cues.size()));
  t.SetModified(true);
}

// The signature takes the first 32 of the 256 header bytes; the rest stays zero. Tests cut or
// damage this copy to get bad files.
std::vector<std::uint8_t> Header() {
  std::vector<std::uint8_t> b(ShowHeaderSize, 0);
  std::copy(ShowFileSignature.begin(), ShowFileSignature.end(), b.begin());
  return b;
}

void Append(std::vector<std::uint8_t>& bytes, const CueRecord& r) {
  const CueBytes b = EncodeCueRecord(r);
  bytes.insert(bytes.end(), b.begin(), b.end());
}

// For saves that must go through without asking. A question fails the test and is also declined,
// so the file on disk is not replaced.
const OverwriteQuestion NeverAsked = [](const std::string&) -> bool {
  ADD_FAILURE() << "overwrite question asked";
  return false;
};

TEST(ShowFile, SavedShowHasTheLayoutAndLoadsBack) {
  TempDir dir;
  CueTable table;
  CueRecord third = Cue(300, "K\xE4se");  // 'ä' in Windows-1252
  // Two different bytes, so that the check of the file below also shows their order: the low byte
  // 0x02 comes first, at offset 30 of the record.
  third.SortIndex = 0x0102;               // kept as it stands
  Fill(table, {Cue(100, "Start"), Cue(200), third});
  ShowDocument doc;
  // Starts with some text, so the empty string afterwards proves that a successful save clears it.
  std::string failure = "x";
  ASSERT_TRUE(SaveShow(doc, table, dir / "A.LMR", false, NeverAsked, &failure));
  EXPECT_EQ(failure, "");
  EXPECT_FALSE(table.Modified());
  EXPECT_EQ(doc.CurrentFileName, dir / "A.LMR");
  EXPECT_EQ(doc.LastSavedName, dir / "A.LMR");

  const auto bytes = ReadAll(dir / "A.LMR");
  // 256 header bytes and 3 records of 32 make 352.
  ASSERT_EQ(bytes.size(), 352u);
  const std::vector<std::uint8_t> signature = {'L', 'U', 'M', 'O', 'R',  'A',  ' ',  'D',
                                               'a', 't', 'a', '!', 0x0D, 0x0D, 0x0A, 0x1A};
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), bytes.begin()));
  EXPECT_TRUE(std::all_of(bytes.begin() + 16, bytes.begin() + 256, [](auto b) { return b == 0; }));
  // The comment begins at byte 10 of a record, so the third cue's is at 256 + 64 + 10 = 330, and
  // its second letter, the umlaut, at 331.
  const std::size_t third_comment = 256 + 2 * 32 + 10;
  EXPECT_EQ(bytes[third_comment + 1], 0x84);  // stored in code page 850
  EXPECT_EQ(bytes[256 + 2 * 32 + 30], 0x02);
  EXPECT_EQ(table[2].Comment[1], '\xE4');  // the table keeps Windows-1252

  CueTable loaded;
  NoListener grid;
  loaded.SetListener(&grid);
  // Set beforehand, so that the cleared flag after the load is the load's doing.
  loaded.SetModified(true);
  ShowDocument other;
  other.CurrentFileName = dir / "A.LMR";
  // Without a path, LoadFile reads the document's CurrentFileName.
  ASSERT_TRUE(LoadFile(other, loaded));
  EXPECT_EQ(loaded.CueCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(loaded[i], table[i]) << i;
  EXPECT_TRUE(IsBlankRecord(loaded.EntryRow()));
  EXPECT_FALSE(loaded.Modified());
  EXPECT_EQ(other.LastSavedName, dir / "A.LMR");
  EXPECT_GT(grid.calls, 0);
}

// The count is the number of whole 32-byte records behind byte 256, at most 2000. Three cues and
// 31 stray bytes give 383 bytes, and the 127 behind the header hold 3 records. A file that ends
// inside the header has no cues but is still a show, as long as its signature is whole.
TEST(ShowFile, RecordsCountAfterTheHeader) {
  struct Case {
    const char* what;
    std::size_t cues;
    std::size_t extraBytes;  // a trailing partial record
    std::size_t headerBytes;
    std::uint16_t expected;
  };
  const Case cases[] = {
      {"signature only", 0, 0, 32, 0},
      {"header, no cues", 0, 0, 256, 0},
      {"header cut short with bytes after it", 0, 17, 100, 0},
      {"three cues", 3, 0, 256, 3},
      {"partial record ignored", 3, 31, 256, 3},
      {"2000 cues", 2000, 0, 256, 2000},
      {"2001 cues, the last ignored", 2001, 0, 256, 2000},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes = Header();
    // Header() gives 256 bytes, so 32 leaves just the signature and 100 a header cut short.
    bytes.resize(c.headerBytes);
    for (std::size_t i = 0; i < c.cues; ++i) Append(bytes, Cue(static_cast<std::int32_t>(i)));
    bytes.insert(bytes.end(), c.extraBytes, 0x41);
    CueTable t;
    ASSERT_TRUE(LoadShowBytes(t, bytes.data(), bytes.size())) << c.what;
    EXPECT_EQ(t.CueCount(), c.expected) << c.what;
    EXPECT_TRUE(IsBlankRecord(t.EntryRow())) << c.what;
    if (c.expected > 0) {
      // Each cue's time is its index, so with 2001 cues a last time of 1999 shows that the surplus
      // one was dropped from the end.
      EXPECT_EQ(t[c.expected - 1].Time, c.expected - 1) << c.what;
    }
  }
}

TEST(ShowFile, ANonShowFileLeavesTheTableAlone) {
  std::vector<std::vector<std::uint8_t>> files;
  // Flipping one bit always gives a wrong byte. Going up to 31 shows that the zero bytes behind
  // the readable part of the signature are compared as well.
  for (std::size_t pos = 12; pos < 32; ++pos) {  // "LUMORA Data!" and one wrong byte after it
    auto bytes = Header();
    bytes[pos] ^= 0x20;
    files.push_back(bytes);
  }
  files.push_back({});
  // One byte short of the signature: all that is there matches, yet it must not pass.
  files.push_back(std::vector<std::uint8_t>(ShowFileSignature.begin(), ShowFileSignature.begin() + 31));
  auto lower = Header();
  lower[0] = 'l';
  files.push_back(lower);

  for (std::size_t i = 0; i < files.size(); ++i) {
    CueTable t;
    Fill(t, {Cue(5, "keep")});
    NoListener grid;
    // Attached only after Fill, whose own notices would otherwise spoil the count of zero.
    t.SetListener(&grid);
    EXPECT_FALSE(LoadShowBytes(t, files[i].data(), files[i].size())) << i;
    EXPECT_EQ(t.CueCount(), 1) << i;
    EXPECT_EQ(t[0], Cue(5, "keep")) << i;
    EXPECT_TRUE(t.Modified()) << i;
    EXPECT_EQ(grid.calls, 0) << i;
  }
}

TEST(ShowFile, LoadFileRejectsMissingDirectoriesAndForeignFiles) {
  TempDir dir;
  WriteAll(dir / "text.LMR", {'h', 'e', 'l', 'l', 'o'});
  for (const std::string& path : {dir / "missing.LMR", dir.path(), dir / "text.LMR"}) {
    CueTable t;
    Fill(t, {Cue(5)});
    ShowDocument doc;
    // A name that no load would set, so a change by the failed load would show.
    doc.LastSavedName = "before";
    EXPECT_FALSE(LoadFile(doc, t, path)) << path;
    EXPECT_EQ(doc.LastSavedName, "before");
    EXPECT_EQ(t.CueCount(), 1);
  }
}

// Loading neither clamps nor sorts: the late cue stays in front of the one with a negative time,
// and type 200 stays 200. A show with odd values can therefore be opened and saved again without
// losing them.
TEST(ShowFile, OutOfRangeValuesLoadUnchanged) {
  std::vector<std::uint8_t> bytes = Header();
  CueRecord odd = Cue(-7);
  odd.Type = 200;
  odd.Flags = 0xF8;
  odd.Param = 255;
  CueRecord late = Cue(3000000);
  CueRecord nul = Cue(10);
  // The length is given because a string built from the literal alone would end at the NUL. For
  // the same reason the bytes are copied here and not passed to Cue(), which measures with strlen.
  const std::string comment("abcde\0ghij          ", 20);  // NUL at position 5
  std::memcpy(nul.Comment.data(), comment.data(), 20);
  for (const auto& r : {late, odd, nul}) Append(bytes, r);  // out of time order
  CueTable t;
  ASSERT_TRUE(LoadShowBytes(t, bytes.data(), bytes.size()));
  ASSERT_EQ(t.CueCount(), 3);
  EXPECT_EQ(t[0], late);
  EXPECT_EQ(t[1], odd);
  EXPECT_EQ(t[2], nul);
  // All 20 comment bytes are saved again, also those behind the NUL.
  const auto saved = ShowBytes(t, false);
  EXPECT_TRUE(std::equal(saved.begin() + ShowHeaderSize, saved.end(), bytes.begin() + ShowHeaderSize));
}

// Cues 3 and 7 of ten carry the mark, so the file holds 256 + 2 * 32 = 320 bytes with the times 30
// and 70, in table order.
TEST(ShowFile, SavingABlockWritesOnlyTheMarkedCues) {
  TempDir dir;
  CueTable table;
  std::vector<CueRecord> cues;
  for (int i = 0; i < 10; ++i) cues.push_back(Cue(i * 10, "", (i == 3 || i == 7) ? BlockMark : 0));
  Fill(table, cues);
  ShowDocument doc;
  // Only the names matter here; SHOW.LMR itself is never written.
  doc.CurrentFileName = dir / "SHOW.LMR";
  doc.LastSavedName = dir / "SHOW.LMR";
  table.SetModified(true);
  ASSERT_TRUE(SaveShow(doc, table, dir / "BLOCK.LMR", true, NeverAsked, nullptr));
  const auto bytes = ReadAll(dir / "BLOCK.LMR");
  ASSERT_EQ(bytes.size(), 320u);
  EXPECT_EQ(DecodeCueRecord(bytes.data() + 256).Time, 30);
  EXPECT_EQ(DecodeCueRecord(bytes.data() + 288).Time, 70);
  EXPECT_EQ(table.CueCount(), 10);  // the table itself is unchanged
  // The block went to a file of its own: the show keeps its name and its
  // unsaved changes, so quitting still asks about them.
  EXPECT_EQ(doc.CurrentFileName, dir / "SHOW.LMR");
  EXPECT_EQ(doc.LastSavedName, dir / "SHOW.LMR");
  EXPECT_TRUE(table.Modified());
}

TEST(ShowFile, SavingOverAShowKeepsThePreviousOneAsBak) {
  TempDir dir;
  // A backup without its show: the first save finds no A.LMR to move aside and so must leave this
  // file as it is.
  WriteAll(dir / "A.BAK", {'o', 'l', 'd'});
  CueTable table;
  ShowDocument doc;
  Fill(table, {Cue(1)});
  ASSERT_TRUE(SaveShow(doc, table, dir / "A.LMR", false, NeverAsked, nullptr));
  const auto first = ReadAll(dir / "A.LMR");
  EXPECT_EQ(ReadAll(dir / "A.BAK"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));  // nothing to rotate yet

  Fill(table, {Cue(1), Cue(2)});
  ASSERT_TRUE(SaveShow(doc, table, dir / "A.LMR", false, NeverAsked, nullptr));  // no question: last saved
  EXPECT_EQ(ReadAll(dir / "A.BAK"), first);                                       // the older .BAK is replaced
  EXPECT_EQ(ReadAll(dir / "A.LMR").size(), 320u);

  // The show keeps its permissions.
  std::filesystem::permissions(dir / "A.LMR", std::filesystem::perms(0640));
  ASSERT_TRUE(SaveShow(doc, table, dir / "A.LMR", false, NeverAsked, nullptr));
  EXPECT_EQ(std::filesystem::status(dir / "A.LMR").permissions(), std::filesystem::perms(0640));

  // No temporary file is left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2);
}

TEST(ShowFile, BackupNames) {
  struct Case {
    const char *name, *bak;
  };
  // Only a dot in the last part of the path starts an extension: /dir.d/SHOW gets .BAK added and
  // keeps its folder's name, and a.b.LMR loses no more than its last part.
  const Case cases[] = {
      {"A.LMR", "A.BAK"},     {"/x/show.lmr", "/x/show.BAK"}, {"SHOW", "SHOW.BAK"}, {"/dir.d/SHOW", "/dir.d/SHOW.BAK"},
      {"a.b.LMR", "a.b.BAK"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChangeExtension(c.name, ".BAK"), c.bak);
  EXPECT_EQ(FileNamePart("/x/y/A.LMR"), "A.LMR");
  ShowDocument doc;
  EXPECT_EQ(FileNameBarText(doc), " NONAME.LMR");
}

// After two saves A.BAK holds one cue and A.LMR two. Opening the backup and saving it exchanges
// the two files, so going back to the older show does not cost the newer one.
TEST(ShowFile, OpeningABackupSavesUnderTheShowsName) {
  TempDir dir;
  CueTable table;
  ShowDocument doc;
  Fill(table, {Cue(1)});
  ASSERT_TRUE(SaveShow(doc, table, dir / "A.LMR", false, NeverAsked, nullptr));
  Fill(table, {Cue(1), Cue(2)});
  ASSERT_TRUE(SaveShow(doc, table, dir / "A.LMR", false, NeverAsked, nullptr));
  const auto older = ReadAll(dir / "A.BAK");
  const auto newer = ReadAll(dir / "A.LMR");

  // As the open-backup command does it: the name is the show's own.
  ShowDocument opened;
  opened.CurrentFileName = ChangeExtension(dir / "A.BAK", ".LMR");
  CueTable t;
  // The bytes come from the path given, while the document keeps the name set above; that is what
  // sends the next save to A.LMR and not to the backup.
  ASSERT_TRUE(LoadFile(opened, t, dir / "A.BAK"));
  EXPECT_EQ(t.CueCount(), 1);
  EXPECT_FALSE(t.Modified());
  EXPECT_EQ(opened.CurrentFileName, dir / "A.LMR");
  ASSERT_TRUE(SaveShow(opened, t, opened.CurrentFileName, false, NeverAsked, nullptr));
  EXPECT_EQ(ReadAll(dir / "A.LMR"), older);
  EXPECT_EQ(ReadAll(dir / "A.BAK"), newer);
}

TEST(ShowFile, OverwriteQuestionInEachLanguage) {
  struct Case {
    UiLanguage lang;
    MsgAnswer answer;
    bool saved;
    const char* text;
  };
  const Case cases[] = {
      {UiLanguage::German, MsgAnswer::No, false,
       "Datei %s existiert schon. \xC3\x9C"
       "berschreiben ?"},
      {UiLanguage::English, MsgAnswer::Yes, true, "File %s exists. Overwrite ?"},
      {UiLanguage::Dutch, MsgAnswer::No, false, "Bestand %s opslaan?"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string name = dir / "B.LMR";
    WriteAll(name, {'p', 'r', 'e', 'v'});
    CueTable table;
    Fill(table, {Cue(1)});
    // A new document has not saved B.LMR before, so the existing file must bring up the question.
    ShowDocument doc;
    ScriptedBoxes boxes;
    boxes.answers = {c.answer};
    EXPECT_EQ(SaveShow(doc, table, name, false, boxes, c.lang), c.saved);
    std::string expected = c.text;
    expected.replace(expected.find("%s"), 2, name);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], expected);
    EXPECT_EQ(boxes.kinds[0], MsgKind::Confirmation);
    // Declining counts as not saved: the changes stay marked, no backup is made and the document
    // does not take the new name.
    EXPECT_EQ(table.Modified(), !c.saved);
    if (!c.saved) {
      EXPECT_EQ(ReadAll(name), (std::vector<std::uint8_t>{'p', 'r', 'e', 'v'}));
      EXPECT_FALSE(std::filesystem::exists(dir / "B.BAK"));
      EXPECT_EQ(doc.CurrentFileName, NewShowName);
    } else {
      EXPECT_EQ(ReadAll(dir / "B.BAK"), (std::vector<std::uint8_t>{'p', 'r', 'e', 'v'}));
    }
  }
}

// Ways to make a save fail that work also for root.
TEST(ShowFile, AFailedSaveKeepsTheShowModifiedAndThePreviousFile) {
  struct Case {
    const char* what;
    // A function and not a finished path, since each case gets a temporary folder of its own only
    // inside the loop.
    std::string (*target)(const TempDir&);
    int err;
  };
  const Case cases[] = {
      {"folder does not exist", [](const TempDir& d) { return d / "nowhere/A.LMR"; }, ENOENT},
      {"name is a folder", [](const TempDir& d) { return d / "folder.LMR"; }, EISDIR},
      {"folder is a file", [](const TempDir& d) { return d / "A.LMR/B.LMR"; }, ENOTDIR},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.LMR");
    CueTable table;
    ShowDocument doc;
    Fill(table, {Cue(1)});
    ASSERT_TRUE(SaveShow(doc, table, dir / "A.LMR", false, NeverAsked, nullptr));
    const auto previous = ReadAll(dir / "A.LMR");
    Fill(table, {Cue(1), Cue(2)});

    const std::string target = c.target(dir);
    std::string failure;
    // The question is answered with yes, so that what stops the save is the system's error and not
    // the user.
    EXPECT_FALSE(SaveShow(
        doc, table, target, false, [](const std::string&) { return true; }, &failure))
        << c.what;
    EXPECT_EQ(failure, std::strerror(c.err)) << c.what;
    EXPECT_TRUE(table.Modified()) << c.what;
    EXPECT_EQ(doc.CurrentFileName, dir / "A.LMR") << c.what;
    EXPECT_EQ(ReadAll(dir / "A.LMR"), previous) << c.what;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.LMR")) << c.what;
  }
}

TEST(ShowFile, AFullDiskDuringTheWriteLosesNothing) {
  TempDir dir;
  CueTable table;
  ShowDocument doc;
  Fill(table, {Cue(1)});
  ASSERT_TRUE(SaveShow(doc, table, dir / "A.LMR", false, NeverAsked, nullptr));
  Fill(table, {Cue(1), Cue(2)});
  ASSERT_TRUE(SaveShow(doc, table, dir / "A.LMR", false, NeverAsked, nullptr));
  const auto previous = ReadAll(dir / "A.LMR");
  const auto backup = ReadAll(dir / "A.BAK");

  // 20 cues make 256 + 640 = 896 bytes. The limit of 400 lets the header and four and a half
  // records through, so the write breaks off in the middle and not at its start.
  std::vector<CueRecord> many(20, Cue(5));
  Fill(table, many);
  // A file size limit makes the write fail as a full disk would, also for
  // root; the signal it raises is ignored so that write reports EFBIG.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // The default action of SIGXFSZ would end the test program.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered; the hard one stays, so a process without privileges can raise
  // it again.
  small.rlim_cur = 400;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string failure;
  const bool saved = SaveShow(doc, table, dir / "A.LMR", false, NeverAsked, &failure);
  // The limit holds for all files this process writes, the test's own output among them, so it is
  // lifted before the checks.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(failure, std::strerror(EFBIG));
  EXPECT_TRUE(table.Modified());
  EXPECT_EQ(ReadAll(dir / "A.LMR"), previous);
  EXPECT_EQ(ReadAll(dir / "A.BAK"), backup);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2);  // the temporary file is gone
}

TEST(ShowFile, AFailedSaveIsShownInTheUsersLanguage) {
  TempDir dir;
  CueTable table;
  Fill(table, {Cue(1)});
  ShowDocument doc;
  ScriptedBoxes boxes;
  const std::string name = dir / "no/A.LMR";
  // Nothing exists under this name, so no question comes up and the single box is the error.
  EXPECT_FALSE(SaveShow(doc, table, name, false, boxes, UiLanguage::German));
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.kinds[0], MsgKind::Error);
  EXPECT_EQ(boxes.texts[0], "Datei " + name + " konnte nicht gesichert werden:\r" + std::strerror(ENOENT));
}

TEST(ShowFile, BlockFileRecords) {
  struct Case {
    const char* what;
    std::size_t cues;
    std::uint16_t cueCount;
    bool signature;
    BlockReadStatus status;
    std::size_t read;
  };
  // A block must leave the table below 2000 cues: 10 + 1989 = 1999 fits, 10 + 1990 = 2000 does
  // not, although a whole show may have 2000. The fourth case shows that this is decided before
  // the signature is looked at, so its message wins when both are wrong.
  const Case cases[] = {
      {"two cues", 2, 10, true, BlockReadStatus::Ok, 2},
      {"fits just", 10, 1989, true, BlockReadStatus::Ok, 10},
      {"would fill the table to 2000", 10, 1990, true, BlockReadStatus::NoMemory, 0},
      {"too many, also without signature", 10, 1990, false, BlockReadStatus::NoMemory, 0},
      {"no signature", 2, 0, false, BlockReadStatus::NotShowFile, 0},
      {"no cues", 0, 0, true, BlockReadStatus::Ok, 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::vector<std::uint8_t> bytes = Header();
    if (!c.signature) bytes[0] = 'X';
    // 0x84 is the code page 850 byte for the umlaut, as a show file stores it; the mark makes the
    // cues look like those of a saved block.
    for (std::size_t i = 0; i < c.cues; ++i) Append(bytes, Cue(static_cast<std::int32_t>(i), "\x84", BlockMark));
    bytes.push_back(0x55);  // a partial record
    WriteAll(dir / "B.LMR", bytes);
    std::vector<CueRecord> out;
    EXPECT_EQ(ReadBlockFile(dir / "B.LMR", c.cueCount, out), c.status) << c.what;
    // Stops here on a wrong count, before the first and last cue are looked at.
    ASSERT_EQ(out.size(), c.read) << c.what;
    if (!out.empty()) {
      EXPECT_EQ(out[0].Comment[0], '\xE4') << c.what;  // converted to Windows-1252
      EXPECT_EQ(out.back().Time, static_cast<std::int32_t>(c.read - 1)) << c.what;
    }
  }
  std::vector<CueRecord> out;
  // A file that cannot be read gets the same status as one that is no show.
  EXPECT_EQ(ReadBlockFile("/nonexistent/B.LMR", 0, out), BlockReadStatus::NotShowFile);
  EXPECT_STREQ(BlockReadText(BlockReadStatus::NoMemory), "No memory available");
  EXPECT_STREQ(BlockReadText(BlockReadStatus::NotShowFile), "No LUMORA file.");
}

TEST(ShowFile, SaveChangesQuestionTexts) {
  EXPECT_EQ(SaveChangesQuestionText(UiLanguage::German, "A.LMR"), "Datei A.LMR sichern ?");
  EXPECT_EQ(SaveChangesQuestionText(UiLanguage::English, "A.LMR"), "Save file A.LMR ?");
  EXPECT_EQ(SaveChangesQuestionText(UiLanguage::Dutch, "A.LMR"), "file A.LMR opslaan ?");
}

}  // namespace
}  // namespace lumora
