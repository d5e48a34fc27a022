// The File commands through the window: the save question's three
// answers at close, Open backup then Save, a refused overwrite that
// cancels New, a failed save, and the sibling tools' argument lists.
#include <sys/stat.h>
#include <unistd.h>
#include <QAction>
#include <QLabel>
#include <QTableView>
#include <QThread>
#include <QToolButton>

#include "shell/file_commands.h"
#include "shell/main_form.h"
#include "tests/shell/ui_fixture.h"

namespace lumora::test {
namespace {

using FileCommandsTest = UiTest;

// An edit as the editor makes it: the record first, then the notice.
void EditComment(ShellProgram& p, int row, const char* text) {
  CueRecord& r = p.Table()[row];
  // The comment is a field of fixed length padded with spaces, without a closing NUL. Filling it
  // first keeps the end of a longer old text from showing behind a shorter new one.
  r.Comment.fill(' ');
  for (std::size_t i = 0; i < CommentLength && text[i] != '\0'; ++i) r.Comment[i] = text[i];
  p.Table().NotifyRowsChanged(row, row);
  p.Table().SetModified(true);
}

std::string Comment(const std::vector<std::uint8_t>& file, int cue) {
  // A show file is 256 bytes of header and then 32 bytes for each cue, with the comment 10 bytes
  // into the cue and 20 long. For cue 1 that is 256 + 32 + 10 = 298, up to 318. A file too short
  // for it gives an empty string, so the comparison fails and nothing is read past the end.
  std::size_t at = 256 + 32 * static_cast<std::size_t>(cue) + 10;
  if (file.size() < at + 20) return {};
  return std::string(file.begin() + at, file.begin() + at + 20);
}

TEST_F(FileCommandsTest, TheSaveQuestionAtCloseHasThreeAnswers) {
  struct Case {
    MsgAnswer answer;
    bool closes;
    const char* onDisk;
  };
  const Case cases[] = {
      {MsgAnswer::Cancel, false, "old                 "},
      {MsgAnswer::No, true, "old                 "},
      {MsgAnswer::Yes, true, "new                 "},
  };
  for (const Case& c : cases) {
    // Written anew for each case, because the Yes case overwrites it.
    std::string show = Path("A.LMR");
    WriteShow(show, {Cue(CueType::Altn, 10, 1, "old")});
    boxes_.Clear();
    ShellProgram& p = Start({show});
    EditComment(p, 0, "new");
    boxes_.Answer(c.answer);
    bool closed = p.Form().close();
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, "Save file A.LMR ?");
    EXPECT_EQ(boxes_.Shown()[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(closed, c.closes);
    EXPECT_EQ(p.Form().isVisible(), !c.closes);
    EXPECT_EQ(Comment(FileBytes(show), 0), c.onDisk);
    if (!c.closes) {
      EXPECT_TRUE(p.Table().Modified());
    }
    // After Cancel the window is still open with its changes. Without the mark the second close()
    // asks nothing, and the next case can start a new program.
    p.Table().SetModified(false);
    p.Form().close();
    program_.reset();
  }
}

TEST_F(FileCommandsTest, AShowHandedOverByASecondStartOpensAfterTheSaveQuestion) {
  struct Case {
    const char* what;
    bool modified;
    bool playMode;
    std::vector<MsgAnswer> answers;
    const char* handed;  // file name in the test folder
    std::vector<std::string> boxes;
    const char* nameShown;
    const char* firstComment;
  };
  const Case cases[] = {
      {"unchanged", false, false, {}, "B.LMR", {}, " B.LMR", "b"},
      {"changes dropped", true, false, {MsgAnswer::No}, "B.LMR", {"Save file A.LMR ?"}, " B.LMR", "b"},
      {"cancelled", true, false, {MsgAnswer::Cancel}, "B.LMR", {"Save file A.LMR ?"}, " A.LMR", "edited"},
      {"no show file", false, false, {}, "notes.txt", {"No LUMORA file.\rThe file is too short (11 bytes)."}, " A.LMR", "a"},
      {"in Play mode", true, true, {}, "B.LMR", {}, " A.LMR", "edited"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteShow(Path("A.LMR"), {Cue(CueType::Altn, 10, 1, "a")});
    WriteShow(Path("B.LMR"), {Cue(CueType::Diss, 20, 2, "b"), Cue(CueType::Diss, 40, 2, "b2")});
    // The text is 11 bytes with its line end, the number the refusal quotes.
    std::FILE* f = std::fopen(Path("notes.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a show\n", f);
    std::fclose(f);
    boxes_.Clear();
    state_.PlayMode = false;
    ShellProgram& p = Start({Path("A.LMR")});
    if (c.modified) EditComment(p, 0, "edited");
    // Play mode is switched on only after the show is loaded and edited, so the case tests the
    // handed-over show alone: it is ignored without a box, and the edit stays.
    state_.PlayMode = c.playMode;
    for (MsgAnswer a : c.answers) boxes_.Answer(a);
    p.OpenHandedShow(Path(c.handed));
    std::vector<std::string> shown;
    for (const auto& m : boxes_.Shown()) shown.push_back(m.text);
    EXPECT_EQ(shown, c.boxes);
    EXPECT_EQ(p.Form().FileNameBar()->text().toStdString(), c.nameShown);
    // Only as many characters are compared as the expected text has, since the comment is padded
    // with spaces to 20.
    EXPECT_EQ(std::string(p.Table()[0].Comment.data(), 20).substr(0, std::string(c.firstComment).size()),
              c.firstComment);
    // An answer left over would mean that an expected question was not asked.
    EXPECT_EQ(boxes_.PendingAnswers(), 0u);
    state_.PlayMode = false;
    p.Table().SetModified(false);
    p.Form().close();
    program_.reset();
  }
}

// "No LUMORA file." says in a second line why the file was not taken.
TEST_F(FileCommandsTest, AFileThatIsNoShowIsRefusedSayingWhy) {
  std::filesystem::create_directory(Path("folder.LMR"));
  {
    std::FILE* f = std::fopen(Path("short.LMR").c_str(), "w");
    std::fputs("LUMORA", f);
    std::fclose(f);
    f = std::fopen(Path("text.LMR").c_str(), "w");
    // 40 lines of 18 bytes make 720, more than the 256-byte header, so the file passes the length
    // check and is refused for its signature. short.LMR, with 6 bytes, is refused for its length
    // before its contents matter.
    for (int i = 0; i < 40; ++i) std::fputs("not a show at all\n", f);
    std::fclose(f);
  }
  struct Case {
    const char* file;
    std::string box;
  };
  const Case cases[] = {
      {"short.LMR", "No LUMORA file.\rThe file is too short (6 bytes)."},
      {"text.LMR", "No LUMORA file.\rThe file does not begin with the signature of a Lumora file."},
      {"folder.LMR", "No LUMORA file.\rThe file cannot be read: Is a directory"},
  };
  // One program serves the three files in turn, so a refusal must also leave it ready for the next
  // one, with the table still empty.
  ShellProgram& p = Start();
  for (const Case& c : cases) {
    boxes_.Clear();
    dialogs_.Choose(Path(c.file));
    p.Form().Entry("Laden")->trigger();
    ASSERT_EQ(boxes_.Shown().size(), 1u) << c.file;
    EXPECT_EQ(boxes_.Shown()[0].text, c.box);
    EXPECT_EQ(p.Table().CueCount(), 0) << c.file;
  }
}

TEST_F(FileCommandsTest, OpenBackupThenSaveWritesTheShowAndRotatesTheBackup) {
  std::string show = Path("A.LMR");
  std::string backup = Path("A.BAK");
  WriteShow(show, {Cue(CueType::Diss, 10, 1, "current")});
  WriteShow(backup, {Cue(CueType::Diss, 10, 1, "older"), Cue(CueType::Snap, 30, 2, "older 2")});
  ShellProgram& p = Start();
  dialogs_.Choose(backup);
  p.Form().Entry("BackupDateiladen1")->trigger();
  ASSERT_EQ(dialogs_.Shown().size(), 1u);
  EXPECT_EQ(dialogs_.Shown()[0].request.title, "Load LUMORA Backup-File");
  EXPECT_EQ(dialogs_.Shown()[0].request.defaultExtension, "BAK");
  EXPECT_EQ(dialogs_.Shown()[0].request.filter, "Backup Files(*.BAK)|*.BAK");
  // A backup is opened under the name of its show, A.LMR, and counts as unchanged, though its
  // contents differ from the A.LMR on disk. That is why Save writes to A.LMR and not to A.BAK.
  EXPECT_EQ(p.Form().FileNameBar()->text(), QStringLiteral(" A.LMR"));
  EXPECT_EQ(p.Form().CueanzBar()->text(), QStringLiteral("[0002]"));
  EXPECT_FALSE(p.Table().Modified());

  p.Form().Button("BtnSave")->click();
  EXPECT_TRUE(boxes_.Shown().empty()) << boxes_.Shown()[0].text;  // no overwrite question
  EXPECT_EQ(Comment(FileBytes(show), 1), "older 2             ");
  EXPECT_EQ(FileBytes(show).size(), 256u + 64u);
  // Save put the former contents of A.LMR into the backup, so the older show that was opened from
  // there now exists only as A.LMR. Its size above is 256 + 2 * 32 = 320 bytes.
  EXPECT_EQ(Comment(FileBytes(backup), 0), "current             ");
}

TEST_F(FileCommandsTest, ARefusedOverwriteCancelsAPendingNew) {
  // A new show is saved through Save as; the name chosen there is taken.
  WriteShow(Path("NONAME.LMR"), {Cue(CueType::Altn, 5, 1, "someone else's")});
  ShellProgram& p = Start();
  // Row 0 of an empty table is the entry row: what is written there becomes a cue through
  // CommitEntryRow, which brings the count to 1.
  p.Table()[0] = Cue(CueType::Fade, 40, 4, "mine");
  p.Table().CommitEntryRow();
  p.Table().SetModified(true);
  // Boxes and file dialogs have a queue each, so the order counts only within a kind: Yes goes to
  // the save question, No to the overwrite question that follows the file dialog.
  boxes_.Answer(MsgAnswer::Yes);  // save the changes?
  dialogs_.Choose(Path("NONAME.LMR"));
  boxes_.Answer(MsgAnswer::No);  // overwrite NONAME.LMR?
  p.Form().Entry("NeueDatei2")->trigger();
  ASSERT_EQ(boxes_.Shown().size(), 2u);
  EXPECT_EQ(boxes_.Shown()[1].text, "File " + Path("NONAME.LMR") + " exists. Overwrite ?");
  // The refusal breaks off the whole chain: New does not clear the table, and the changes are
  // still marked as unsaved.
  EXPECT_EQ(p.Table().CueCount(), 1);
  EXPECT_TRUE(p.Table().Modified());
  EXPECT_EQ(p.Form().CueanzBar()->text(), QStringLiteral("[0001]"));
  EXPECT_EQ(Comment(FileBytes(Path("NONAME.LMR")), 0), "someone else's      ");
}

TEST_F(FileCommandsTest, ARefusedOverwriteCancelsAPendingOpenOrExitToo) {
  struct Case {
    const char* what;
    bool exit;  // else Open
  };
  const Case cases[] = {{"Open", false}, {"exit", true}};
  for (const Case& c : cases) {
    WriteShow(Path("NONAME.LMR"), {Cue(CueType::Altn, 5, 1, "someone else's")});
    WriteShow(Path("other.LMR"), {Cue(CueType::Snap, 9, 2, "other")});
    boxes_.Clear();
    ShellProgram& p = Start();
    p.Table()[0] = Cue(CueType::Fade, 40, 4, "mine");
    p.Table().CommitEntryRow();
    p.Table().SetModified(true);
    boxes_.Answer(MsgAnswer::Yes);  // save the changes?
    boxes_.Answer(MsgAnswer::No);   // overwrite NONAME.LMR?
    std::size_t dialogsBefore = dialogs_.Shown().size();
    dialogs_.Choose(Path("NONAME.LMR"));  // Save as, for the show never named
    // Waits for an Open dialog that must not come. If it did come it would find this choice and
    // load other.LMR, and the count of dialogs and the modified mark would show it.
    dialogs_.Choose(Path("other.LMR"));
    bool closed = false;
    if (c.exit) {
      closed = p.Form().close();
    } else {
      p.Form().Entry("Laden")->trigger();
    }
    ASSERT_EQ(boxes_.Shown().size(), 2u) << c.what;
    EXPECT_EQ(boxes_.Shown()[1].text, "File " + Path("NONAME.LMR") + " exists. Overwrite ?") << c.what;
    EXPECT_EQ(dialogs_.Shown().size(), dialogsBefore + 1) << c.what << ": the open dialog came all the same";
    EXPECT_TRUE(dialogs_.Shown().back().save) << c.what << ": the one dialog is Save as";
    EXPECT_FALSE(closed) << c.what;
    EXPECT_TRUE(p.Form().isVisible()) << c.what;
    EXPECT_EQ(p.Table().CueCount(), 1) << c.what;
    EXPECT_TRUE(p.Table().Modified()) << c.what;
    EXPECT_EQ(p.Form().FileNameBar()->text(), QStringLiteral(" NONAME.LMR")) << c.what;
    EXPECT_EQ(Comment(FileBytes(Path("NONAME.LMR")), 0), "someone else's      ") << c.what;
    // The unused choice must not reach the next case.
    if (dialogs_.PendingChoices() > 0) dialogs_.OpenFile({});
    p.Table().SetModified(false);
    p.Form().close();
    program_.reset();
  }
}

TEST_F(FileCommandsTest, AFailedSaveIsReportedWithTheReasonAndTheShowStaysModified) {
  std::string show = Path("B.LMR");
  WriteShow(show, {Cue(CueType::Altn, 5, 1, "before")});
  ShellProgram& p = Start({show});
  EditComment(p, 0, "after");
  // The folder does not exist, so creating the file fails whatever rights the tests run with; a
  // write-protected file would not stop a superuser.
  dialogs_.Choose(Path("no such folder/B.LMR"));
  p.Form().Entry("Speichernals1")->trigger();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].kind, MsgKind::Error);
  // Only parts of the text are looked for: that the save failed, and the system's own reason for
  // it.
  EXPECT_NE(boxes_.Shown()[0].text.find("could not be saved"), std::string::npos) << boxes_.Shown()[0].text;
  EXPECT_NE(boxes_.Shown()[0].text.find("No such file or directory"), std::string::npos) << boxes_.Shown()[0].text;
  EXPECT_TRUE(p.Table().Modified());
  EXPECT_EQ(p.Form().FileNameBar()->text(), QStringLiteral(" B.LMR"));
  EXPECT_EQ(Comment(FileBytes(show), 0), "before              ");
}

// A show never named is saved through the Save as dialog, from Save and
// from the save question alike, never into the current folder unasked.
TEST_F(FileCommandsTest, ANewShowIsSavedThroughSaveAsNeverIntoTheCurrentFolder) {
  ShellProgram& p = Start();
  p.Table()[0] = Cue(CueType::Altn, 10, 1, "one");
  p.Table().CommitEntryRow();
  p.Table().SetModified(true);
  // An empty name is how the dialog reports a cancel. The show then stays unnamed and modified,
  // which is why New asks again below and a second Save as dialog follows.
  dialogs_.Choose("");  // cancelled
  p.Form().Entry("Speichern1")->trigger();
  ASSERT_EQ(dialogs_.Shown().size(), 1u);
  EXPECT_EQ(dialogs_.Shown()[0].request.title, "Save File");
  EXPECT_FALSE(std::filesystem::exists(Path(NewShowName)));
  EXPECT_TRUE(p.Table().Modified());

  boxes_.Answer(MsgAnswer::Yes);  // save the changes before New
  dialogs_.Choose(Path("named.LMR"));
  p.Form().Entry("NeueDatei2")->trigger();
  ASSERT_EQ(dialogs_.Shown().size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(Path(NewShowName)));
  // One cue: 256 + 32 = 288 bytes. The table is empty after that because New goes on once the save
  // has succeeded.
  EXPECT_EQ(FileBytes(Path("named.LMR")).size(), 256u + 32u);
  EXPECT_EQ(p.Table().CueCount(), 0) << "the new show followed the save";
}

TEST_F(FileCommandsTest, SaveAsAndSaveBlockAskForANameWithTheirTitles) {
  ShellProgram& p = Start();
  p.Table()[0] = Cue(CueType::Altn, 10, 1, "one");
  p.Table().CommitEntryRow();
  p.Table()[1] = Cue(CueType::Diss, 20, 2, "two");
  // The mark picks the cues for Save block: all.LMR gets both cues, 320 bytes, and block.LMR only
  // this one, 288 bytes.
  p.Table()[1].Flags = BlockMark;
  p.Table().CommitEntryRow();
  p.Table().SetModified(true);
  dialogs_.Choose(Path("all.LMR"));
  p.Form().Entry("Speichernals1")->trigger();
  dialogs_.Choose(Path("block.LMR"));
  p.Form().Entry("SichereBlock1")->trigger();
  ASSERT_EQ(dialogs_.Shown().size(), 2u);
  EXPECT_EQ(dialogs_.Shown()[0].request.title, "Save File");
  EXPECT_EQ(dialogs_.Shown()[1].request.title, "Save block");
  EXPECT_EQ(FileBytes(Path("all.LMR")).size(), 256u + 64u);
  EXPECT_EQ(FileBytes(Path("block.LMR")).size(), 256u + 32u);
  // The name comes from Save as; Save block came after it and left it alone.
  EXPECT_EQ(p.Form().FileNameBar()->text(), QStringLiteral(" all.LMR"));
  EXPECT_FALSE(p.Table().Modified());
}

TEST_F(FileCommandsTest, SaveBlockLeavesTheShowItsNameAndItsUnsavedChanges) {
  std::string show = Path("S.LMR");
  WriteShow(show, {Cue(CueType::Altn, 10, 1, "old"), Cue(CueType::Diss, 20, 2, "two")});
  ShellProgram& p = Start({show});
  EditComment(p, 0, "new");
  p.Table()[1].Flags = BlockMark;
  dialogs_.Choose(Path("block.LMR"));
  p.Form().Entry("SichereBlock1")->trigger();
  EXPECT_EQ(FileBytes(Path("block.LMR")).size(), 256u + 32u);
  EXPECT_EQ(p.Form().FileNameBar()->text(), QStringLiteral(" S.LMR"));
  EXPECT_TRUE(p.Table().Modified());
  // Quitting still asks about the show's own changes, and Yes writes them
  // to the show, not to the block file.
  boxes_.Answer(MsgAnswer::Yes);
  EXPECT_TRUE(p.Form().close());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Save file S.LMR ?");
  EXPECT_EQ(Comment(FileBytes(show), 0), "new                 ");
  // Checked a second time after the Yes: had the show gone to the block file, it would now have
  // two cues and 320 bytes.
  EXPECT_EQ(FileBytes(Path("block.LMR")).size(), 256u + 32u);
}

TEST_F(FileCommandsTest, TheDialogsHaveTheTitlesFiltersAndExtensionsOfTheLanguage) {
  struct Case {
    const char* locale;
    const char* entry;
    bool save;
    const char* title;
    const char* extension;
    const char* filter;
  };
  // Not only for German: the table expects this filter for Save as and Save block in the three
  // languages, while Open has a text for each language. The backup filter is the same throughout.
  const char* lmrDe = "Lumora Dateien(*.LMR)|*.LMR";
  const char* bak = "Backup Files(*.BAK)|*.BAK";
  const Case cases[] = {
      {"de_DE.UTF-8", "Laden", false, "LUMORA Datei laden", "LMR", lmrDe},
      {"de_DE.UTF-8", "BackupDateiladen1", false, "LUMORA Sicherheits-Datei laden", "BAK", bak},
      {"de_DE.UTF-8", "Speichernals1", true, "Datei sichern", "LMR", lmrDe},
      {"de_DE.UTF-8", "SichereBlock1", true, "Block sichern", "LMR", lmrDe},
      {"en_US.UTF-8", "Laden", false, "Load LUMORA File", "LMR", "Lumora Files(*.LMR)|*.LMR"},
      {"en_US.UTF-8", "BackupDateiladen1", false, "Load LUMORA Backup-File", "BAK", bak},
      {"en_US.UTF-8", "Speichernals1", true, "Save File", "LMR", lmrDe},
      {"en_US.UTF-8", "SichereBlock1", true, "Save block", "LMR", lmrDe},
      {"nl_NL.UTF-8", "Laden", false, "LUMORA Bestand openen", "LMR", "LUMORA Bestand(*.LMR)|*.LMR"},
      {"nl_NL.UTF-8", "BackupDateiladen1", false, "LUMORA Reservekopie openen", "BAK", bak},
      {"nl_NL.UTF-8", "Speichernals1", true, "opslaan Als", "LMR", lmrDe},
      {"nl_NL.UTF-8", "SichereBlock1", true, "blok opslaan", "LMR", lmrDe},
  };
  for (const Case& c : cases) {
    // Set before Start, so that the new program takes its language from this case.
    qputenv("LC_ALL", c.locale);
    ShellProgram& p = Start();
    std::size_t before = dialogs_.Shown().size();
    p.Form().Entry(c.entry)->trigger();  // nothing chosen: cancelled
    ASSERT_EQ(dialogs_.Shown().size(), before + 1) << c.locale << " " << c.entry;
    const RecordedDialog& d = dialogs_.Shown().back();
    EXPECT_EQ(d.save, c.save) << c.locale << " " << c.entry;
    EXPECT_EQ(d.request.title, c.title) << c.locale << " " << c.entry;
    EXPECT_EQ(d.request.defaultExtension, c.extension) << c.locale << " " << c.entry;
    EXPECT_EQ(d.request.filter, c.filter) << c.locale << " " << c.entry;
    EXPECT_EQ(d.request.mustExist, !c.save) << c.locale << " " << c.entry;
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_EQ(p.Form().FileNameBar()->text(), QStringLiteral(" NONAME.LMR"));
    p.Form().close();
    program_.reset();
  }
}

TEST_F(FileCommandsTest, TogglerGetsTheShowNameAsOneArgumentAndAMissingToolIsReported) {
  // A stand-in for the tool that writes each argument on a line of its own.
  std::string bin = Path("bin");
  ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
  std::string out = Path("args.txt");
  std::string script = bin + "/toggler";
  FILE* f = std::fopen(script.c_str(), "w");
  // The script writes the number of arguments and then the arguments to a temporary file and
  // renames it at the end, so the wait below never sees a half-written list.
  std::fprintf(f, "#!/bin/sh\nprintf '%%s\\n' \"$#\" \"$@\" > '%s.tmp'\nmv '%s.tmp' '%s'\n", out.c_str(), out.c_str(),
               out.c_str());
  std::fclose(f);
  ::chmod(script.c_str(), 0755);
  QByteArray oldPath = qgetenv("PATH");
  // The folder goes in front, so this script is found before a real tool of that name, and the old
  // path stays for the script's own mv.
  qputenv("PATH", QByteArray::fromStdString(bin) + ":" + oldPath);

  // Blanks and a semicolon would split the name if it went through a shell unquoted; the argument
  // count would show it.
  std::string show = Path("My show; rm -rf x.LMR");
  WriteShow(show, {Cue(CueType::Altn, 10, 1)});
  ShellProgram& p = Start({show});
  p.Form().Entry("EntryToggler")->trigger();
  // The tool runs on its own, so the test waits for its file, at most 500 * 10 ms = 5 s.
  for (int i = 0; i < 500 && FileBytes(out).empty(); ++i) QThread::msleep(10);
  std::vector<std::uint8_t> got = FileBytes(out);
  // Two arguments: the full path in one piece and an empty one, which prints as the blank last
  // line.
  EXPECT_EQ(std::string(got.begin(), got.end()), "2\n" + show + "\n\n");
  EXPECT_TRUE(boxes_.Shown().empty());

  p.Form().Entry("EntryPrisma")->trigger();  // no such program anywhere
  // Put back before the ASSERT, which leaves the test at once when it fails and would carry the
  // changed path into the tests after it.
  qputenv("PATH", oldPath);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].kind, MsgKind::Error);
  EXPECT_EQ(boxes_.Shown()[0].text, "Prisma Utility not available !");
}

TEST_F(FileCommandsTest, AToolThatCannotBeStartedIsReportedWithItsOwnMessageAlone) {
  struct Case {
    const char* locale;
    const char* entry;
    const char* message;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "EntryToggler", "Toggler Workshop nicht verfügbar !"},
      {"en_US.UTF-8", "EntryToggler", "Toggler Workshop not available !"},
      {"nl_NL.UTF-8", "EntryToggler", "Toggler Workshop niet beschikbaar"},
      {"de_DE.UTF-8", "EntryPrisma", "Prisma Utility nicht verfügbar !"},
      {"en_US.UTF-8", "EntryPrisma", "Prisma Utility not available !"},
      {"nl_NL.UTF-8", "EntryPrisma", "Prisma Utility niet beschikbaar"},
  };
  // Neither tool is anywhere on this path.
  QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", home_.path().toUtf8());
  for (const Case& c : cases) {
    qputenv("LC_ALL", c.locale);
    boxes_.Clear();
    ShellProgram& p = Start();
    p.Form().Entry(c.entry)->trigger();
    // Exactly one box: the system's reason for the failed start gets no box of its own.
    ASSERT_EQ(boxes_.Shown().size(), 1u) << c.locale << " " << c.entry;
    EXPECT_EQ(boxes_.Shown()[0].kind, MsgKind::Error);
    EXPECT_EQ(boxes_.Shown()[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(boxes_.Shown()[0].text, c.message) << c.locale << " " << c.entry;
    p.Form().close();
    program_.reset();
  }
  qputenv("PATH", oldPath);
}

}  // namespace
}  // namespace lumora::test

namespace lumora::test {
namespace {

TEST_F(FileCommandsTest, ChangesKeptForANewShowAreOfferedAtTheNextStart) {
  {
    ShellProgram& p = Start();
    p.Table()[0] = Cue(CueType::Tray, 60, 8, "unnamed");
    p.Table().CommitEntryRow();
    p.Table().SetModified(true);
    EXPECT_EQ(p.Commands().WriteRecovery(), "NONAME.LMR.recover");
    // Without the mark close() asks nothing. The recovery file stays behind for the next start to
    // find.
    p.Table().SetModified(false);
    p.Form().close();
    program_.reset();
  }
  // Must be in the queue before Start, because the question comes during it.
  boxes_.Answer(MsgAnswer::No);  // first start: declined, and not asked again
  Start();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(program_->Table().CueCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("NONAME.LMR.recover")));
  program_->Form().close();
  program_.reset();

  ShellProgram& again = Start();
  // The list was not cleared, so a count still at 1 means this start asked nothing: the No above
  // had deleted the recovery file.
  EXPECT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(again.Table().CueCount(), 0);
}

}  // namespace
}  // namespace lumora::test
