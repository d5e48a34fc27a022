// Runs the real lmrtool against files written here and compares its
// output byte for byte.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/show/temp_dir.h"

namespace lumora {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// The status is the exit code, or -1 if a signal ended the tool or it ran out of time. After a
// timeout both texts stay empty.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

std::string Text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

// lmrtool lies next to this test program.
std::string LmrtoolPath() {
  // Resolves the running program through /proc, so the tool is found whatever the working
  // directory is. This ties the tests to Linux.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "lmrtool").string();
}

// asUid >= 0 runs lmrtool as that user (and its group of the same number).
ToolRun RunLmrtool(const TempDir& dir, const std::vector<std::string>& args, const std::string& lumoraHome = "",
                   int asUid = -1) {
  // Output goes to files instead of pipes, so a tool that prints a lot cannot block while the
  // parent only waits. Each run in the same directory overwrites the texts of the one before.
  const std::string outPath = dir / "stdout.txt", errPath = dir / "stderr.txt";
  const std::string tool = LmrtoolPath();
  const pid_t pid = fork();
  if (pid == 0) {
    // Opened before the user is changed, so a run as another user can write its output even where
    // that user may not create files.
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    // Set in the child only, which leaves the environment of the test program alone. An empty
    // lumoraHome keeps whatever value was inherited.
    if (!lumoraHome.empty()) setenv("LUMORA_HOME", lumoraHome.c_str(), 1);
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups. If a step fails, the child exits with 126 instead of running the tool with the wrong
    // rights.
    if (asUid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(asUid)) != 0 ||
                       setuid(static_cast<uid_t>(asUid)) != 0)) {
      _exit(126);
    }
    // execv wants writable pointers and a null at the end. The pointers lead into tool and args,
    // which both outlive the call.
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    // Reached only when execv fails, for instance because the tool is missing. _exit ends the
    // child without running the exit handlers or flushing the stdio buffers it inherited from the
    // test program.
    _exit(127);
  }
  ToolRun run;
  // lmrtool answers at once; a hang is a failure, not a reason to wait on.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  // With WNOHANG the call returns 0 while the child still runs, so the loop can check the deadline
  // every 5 milliseconds.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Collects the killed child, which would otherwise remain as a zombie.
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "lmrtool did not finish";
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = Text(ReadAll(outPath));
  run.err = Text(ReadAll(errPath));
  return run;
}

// Appends one cue of 32 bytes: 10 bytes of fields with the low byte first, 20 of comment and 2 of
// sort index.
void Record(std::vector<std::uint8_t>& f, std::uint8_t type, std::int32_t time, std::uint16_t target,
            std::uint8_t param, std::uint8_t level, std::uint8_t flags, const std::string& oemComment) {
  // Shifting an unsigned copy gives the plain bytes of the number for negative times too.
  const auto t = static_cast<std::uint32_t>(time);
  const std::uint8_t head[] = {type,
                               std::uint8_t(t),
                               std::uint8_t(t >> 8),
                               std::uint8_t(t >> 16),
                               std::uint8_t(t >> 24),
                               std::uint8_t(target),
                               std::uint8_t(target >> 8),
                               param,
                               level,
                               flags};
  f.insert(f.end(), std::begin(head), std::end(head));
  std::string comment = oemComment;
  // Pads a short comment with blanks and cuts a long one, so the record keeps its fixed size.
  comment.resize(20, ' ');
  f.insert(f.end(), comment.begin(), comment.end());
  f.push_back(0x34);  // sort index, meaningless here
  f.push_back(0x12);
}

std::vector<std::uint8_t> ThreeCueShow() {
  std::vector<std::uint8_t> f = {'L', 'U', 'M', 'O', 'R', 'A', ' ', 'D', 'a', 't', 'a', '!', 0x0D, 0x0D, 0x0A, 0x1A};
  // The cue records start at byte 256; the gap after the signature is filled with zeros.
  f.resize(256, 0);
  // Time 7301 is 365.05 seconds, or 6:05.05, and the next cue follows 25 ticks later, which gives
  // the gap 01.25 in the expected dump. The comment is in the OEM code page, where 0x84 is the a
  // umlaut.
  Record(f, 2, 7301, 0x0003, 200, 0, 0x02, "K\x84se");                // DISS, wait mark, 'ä' in OEM
  Record(f, 10, 7326, 3, 205, 10, 0x05, std::string("abc\0xyz", 7));  // CTRL, R and block mark
  Record(f, 3, 120000, 0x8001, 3, 12, 0, "");                         // FADE, level beyond the table
  // Too short for a record, this byte must not count as a cue: the dump still ends with [0003].
  f.push_back(0x77);                                                  // a partial record
  return f;
}

const std::string Blanks20(20, ' ');

// Runs the same file in both time forms and compares the whole output, so a changed blank or tab
// fails as well.
TEST(LmrtoolDump, PrintsTheGridRows) {
  TempDir dir;
  WriteAll(dir / "SHOW.LMR", ThreeCueShow());
  struct Case {
    bool seconds;
    const char *t0, *t1, *t3;
  };
  for (const Case& c :
       {Case{false, " 6:05.05", " 6:06.30", " 0:00.00"}, Case{true, "00365.05", "00366.30", "00000.00"}}) {
    std::vector<std::string> args = {"dump", dir / "SHOW.LMR"};
    if (c.seconds) args.push_back("--seconds");
    const ToolRun run = RunLmrtool(dir, args);
    // The third cue lies at 6000 seconds, which is 100 minutes, and reads 06000.00 in both forms.
    // Its target 0x8001 gives A and P, and its level 12 has no name and leaves the cell empty. The
    // comment cut at its NUL is not padded, while the others keep their blanks up to 20.
    const std::string expected =
        std::string("X\t") + c.t0 + "\t\tDISS\tAB\t 0.2\t\t01.25\tK\xC3\xA4se" + std::string(16, ' ') + "\t0000\t\n" +
        "\t" + c.t1 + "\tR\tCTRL\tRC5  \t CD\t 0A\t**.**\tabc\t0001\t*\n" + "\t06000.00\t\tFADE\tAP\t 1.5\t\t     \t" +
        Blanks20 + "\t0002\t\n" + "\t" + c.t3 + "\t\t    \t\t\t\t     \t" + Blanks20 + "\t0003\t\n" + "[0003]\n";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
  }
}

TEST(LmrtoolDump, ControlCharactersInACommentStayInTheirRowAsPictures) {
  TempDir dir;
  std::vector<std::uint8_t> f = {'L', 'U', 'M', 'O', 'R', 'A', ' ', 'D', 'a', 't', 'a', '!', 0x0D, 0x0D, 0x0A, 0x1A};
  f.resize(256, 0);
  // Eleven bytes, so Record adds the nine blanks that the expected text ends with. The tab and the
  // line breaks would split the row into extra fields and lines if they were printed as they are.
  Record(f, 1, 100, 1, 2, 0, 0, std::string("a\tb\nc\rd\x1B[2J"));
  WriteAll(dir / "CTRL.LMR", f);
  const ToolRun run = RunLmrtool(dir, {"dump", dir / "CTRL.LMR"});
  EXPECT_EQ(run.status, 0);
  const std::string comment =
      "a\xE2\x90\x89"
      "b\xE2\x90\x8A"
      "c\xE2\x90\x8D"
      "d\xE2\x90\x9B[2J" +
      std::string(9, ' ');
  EXPECT_EQ(run.out, "\t 0:05.00\t\tALTN\tA\t 1.0\t\t     \t" + comment + "\t0000\t\n" +
                         "\t 0:00.00\t\t    \t\t\t\t     \t" + Blanks20 + "\t0001\t\n[0001]\n");
  // No raw escape may get through, or a terminal showing the dump would carry out the sequence.
  EXPECT_EQ(run.out.find('\x1B'), std::string::npos);
}

TEST(LmrtoolDump, AnEmptyShowIsItsEntryRow) {
  TempDir dir;
  std::vector<std::uint8_t> f = {'L', 'U', 'M', 'O', 'R', 'A', ' ', 'D', 'a', 't', 'a', '!', 0x0D, 0x0D, 0x0A, 0x1A};
  // The file ends after the first 32 bytes, with no room up to byte 256. It still counts as a
  // valid show with no cues.
  f.resize(32, 0);
  WriteAll(dir / "EMPTY.LMR", f);
  const ToolRun run = RunLmrtool(dir, {"dump", dir / "EMPTY.LMR"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "\t 0:00.00\t\t    \t\t\t\t     \t" + Blanks20 + "\t0000\t\n[0000]\n");
}

TEST(LmrtoolDump, RefusesWhatIsNoShowFile) {
  TempDir dir;
  auto f = ThreeCueShow();
  f[20] = 1;  // a byte of the signature record
  WriteAll(dir / "BAD.LMR", f);
  // A wrong signature, a missing file and a directory all give the same message and status 1, with
  // nothing on standard output. A missing argument is told apart by status 2.
  for (const std::string& path : {dir / "BAD.LMR", dir / "MISSING.LMR", dir.path()}) {
    const ToolRun run = RunLmrtool(dir, {"dump", path});
    EXPECT_EQ(run.status, 1) << path;
    EXPECT_EQ(run.out, "") << path;
    EXPECT_EQ(run.err, "No LUMORA file.\n") << path;
  }
  const ToolRun usage = RunLmrtool(dir, {"dump"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err, "");
}

// Puts the text header, which ends in 0x1A, before the settings. The tests pass records of 13
// bytes.
std::vector<std::uint8_t> Config(const std::vector<std::uint8_t>& record) {
  const std::string header = "LUMORA Configuration File!\r\n\x1A";
  std::vector<std::uint8_t> f(header.begin(), header.end());
  f.insert(f.end(), record.begin(), record.end());
  return f;
}

// The settings printed when no usable file is found. Each is 0, so tests that expect them put
// nonzero bytes into the file to show that it was not used.
const char* Defaults =
    "TimeFormatSeconds=0\nComPort=0\nVexioActive=0\nVexioAddressIndex=0\n"
    "TimecodeInput=0\nTcTolerance=0\nAutoplay=0\nClockSource=0\n";

TEST(LmrtoolConfig, PrintsTheSettings) {
  TempDir dir;
  WriteAll(dir / "LUMORA.CFG", Config({0x01, 0xFF, 0xFF, 0x01, 0x00, 0x03, 0x01, 0x02, 0x00, 0x01, 0x0A, 0x01, 0x02}));
  // Holds values beyond what some settings know: the last byte, 6, comes out as ClockSource=2. The
  // tolerance 0x3C is printed unchanged as 60.
  WriteAll(dir / "WRAP.CFG", Config({0x00, 0xFF, 0xFF, 0x02, 0x00, 0x05, 0x01, 0x09, 0x00, 0x02, 0x3C, 0x00, 0x06}));
  struct Case {
    std::vector<std::string> args;
    std::string home;
    const char* out;
  };
  // The last case names no file. The tool then finds LUMORA.CFG in the directory given by
  // LUMORA_HOME, so the result equals that of the first case.
  const Case cases[] = {
      {{"config", dir / "LUMORA.CFG"},
       "",
       "TimeFormatSeconds=1\nComPort=1\nVexioActive=1\nVexioAddressIndex=2\n"
       "TimecodeInput=1\nTcTolerance=10\nAutoplay=1\nClockSource=2\n"},
      {{"config", dir / "WRAP.CFG"},
       "",
       "TimeFormatSeconds=0\nComPort=0\nVexioActive=0\nVexioAddressIndex=1\n"
       "TimecodeInput=2\nTcTolerance=60\nAutoplay=0\nClockSource=2\n"},
      {{"config"},
       dir.path(),  // the configured file
       "TimeFormatSeconds=1\nComPort=1\nVexioActive=1\nVexioAddressIndex=2\n"
       "TimecodeInput=1\nTcTolerance=10\nAutoplay=1\nClockSource=2\n"},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunLmrtool(dir, c.args, c.home);
    EXPECT_EQ(run.status, 0) << c.args.back();
    EXPECT_EQ(run.out, c.out) << c.args.back();
    EXPECT_EQ(run.err, "") << c.args.back();
  }
}

TEST(LmrtoolConfig, DefaultsForAMissingFileOrAnotherHeader) {
  TempDir dir;
  // Every setting byte is 1, so a tool that overlooked the changed first letter would print
  // something other than the defaults.
  auto bad = Config(std::vector<std::uint8_t>(13, 1));
  bad[0] = 'l';
  WriteAll(dir / "BAD.CFG", bad);
  for (const std::string& path : {dir / "BAD.CFG", dir / "MISSING.CFG"}) {
    const ToolRun run = RunLmrtool(dir, {"config", path});
    // Falling back to the defaults is no failure: the status stays 0, and the note goes to
    // standard error, apart from the settings.
    EXPECT_EQ(run.status, 0) << path;
    EXPECT_EQ(run.out, Defaults) << path;
    EXPECT_NE(run.err.find(path), std::string::npos) << path;  // a note names the file
  }
}

TEST(LmrtoolConfig, SaysWhatIsWrongWithAFileItCannotRead) {
  TempDir dir;
  std::filesystem::create_directory(dir / "FOLDER.CFG");
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang until
  // RunLmrtool kills the tool after 60 seconds.
  ASSERT_EQ(mkfifo((dir / "FIFO.CFG").c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* says;
  };
  const Case cases[] = {
      {dir / "MISSING.CFG", " does not exist; the defaults apply.\n"},
      {dir / "FOLDER.CFG", " is a folder; the defaults apply.\n"},
      {dir / "FIFO.CFG", " is not a regular file; the defaults apply.\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunLmrtool(dir, {"config", c.path});
    EXPECT_EQ(run.status, 0) << c.path;
    EXPECT_EQ(run.out, Defaults) << c.path;
    EXPECT_EQ(run.err, "lmrtool config: " + c.path + c.says) << c.path;
  }
}

TEST(LmrtoolConfig, AFileAnotherUserMayNotReadIsPermissionDenied) {
  // Only root may switch to another user, and root itself would be able to read the file whatever
  // its mode.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run lmrtool as the user nobody (65534)";
  TempDir dir;
  // Lets the other user enter the directory, so that the refusal comes from the file's own mode
  // 0600. The directory of lmrtool must be open to that user as well, because execv runs after the
  // switch.
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  WriteAll(dir / "LUMORA.CFG", Config(std::vector<std::uint8_t>(13, 1)));
  std::filesystem::permissions(dir / "LUMORA.CFG", std::filesystem::perms(0600));
  const ToolRun run = RunLmrtool(dir, {"config", dir / "LUMORA.CFG"}, "", 65534);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Defaults);
  EXPECT_EQ(run.err, "lmrtool config: " + (dir / "LUMORA.CFG") + " permission denied; the defaults apply.\n");
}

TEST(LmrtoolConfig, ValuesOutOfRangeArePrintedWithANote) {
  TempDir dir;
  // The two bytes of 0xFF are the timecode input and the tolerance. They are printed as 255, not
  // corrected, and each gets its own note on standard error while the status stays 0.
  WriteAll(dir / "WILD.CFG", Config({0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}));
  const ToolRun run = RunLmrtool(dir, {"config", dir / "WILD.CFG"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "TimeFormatSeconds=0\nComPort=0\nVexioActive=0\nVexioAddressIndex=0\n"
            "TimecodeInput=255\nTcTolerance=255\nAutoplay=0\nClockSource=0\n");
  EXPECT_EQ(run.err,
            "lmrtool config: TimecodeInput=255 is out of range (0 to 2); the program sends it as it stands to the "
            "controller, which knows only 0 (Auto), 1 (Digital) and 2 (Analog), until OK or Save in the options "
            "dialog sets it to 2 (Analog); Save also stores that.\n"
            "lmrtool config: TcTolerance=255 is out of range (0 to 60); the program sends it as it stands to the "
            "controller as a tolerance of that many seconds, until OK or Save in the options dialog sets it to 60; "
            "Save also stores that.\n");
  // Values in range bring no note.
  WriteAll(dir / "EDGE.CFG", Config({0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x3C, 0x00, 0x00}));
  // The file holds 2 and 0x3C, which is 60: the upper limits themselves, so an off-by-one in the
  // range check would show up as a note.
  EXPECT_EQ(RunLmrtool(dir, {"config", dir / "EDGE.CFG"}).err, "");
}

}  // namespace
}  // namespace lumora
