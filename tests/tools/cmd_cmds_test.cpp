// lmrtool cmds against a show file written here, byte for byte: the
// expected stream is worked out by hand from the command rules.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Result {
  int exit_code = -1;
  std::string out, err;
};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs lmrtool with the arguments, its output into files, and gives up
// after 30 s.
Result RunTool(const std::vector<std::string>& args, const fs::path& dir, const std::string& locale = "C") {
  const fs::path out = dir / "stdout", err = dir / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argv_s = {LMRTOOL_PATH, "cmds"};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The messages follow the locale; the first of these that is set counts.
  std::vector<std::string> env_s = {"LC_ALL=" + locale};
  for (char** e = environ; *e != nullptr; ++e) {
    std::string v = *e;
    if (v.rfind("LC_ALL=", 0) != 0) env_s.push_back(v);
  }
  std::vector<char*> envp;
  for (auto& v : env_s) envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  Result r;
  int rc = posix_spawn(&pid, LMRTOOL_PATH, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return r;
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "lmrtool did not finish in time";
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadAll(out);
  r.err = ReadAll(err);
  return r;
}

struct CueBytes {
  std::uint8_t type;
  std::int32_t time;
  std::uint16_t target;
  std::uint8_t param, level;
};

// A show file as the format lays it out: signature, seven empty records,
// then 32 bytes per cue, little-endian.
void WriteShow(const fs::path& path, const std::vector<CueBytes>& cues) {
  std::string bytes = "LUMORA Data!\r\r\n\x1a";
  bytes.resize(256, '\0');
  for (const auto& c : cues) {
    std::string rec(32, '\0');
    rec[0] = static_cast<char>(c.type);
    for (int i = 0; i < 4; ++i) rec[1 + i] = static_cast<char>((c.time >> (8 * i)) & 0xFF);
    rec[5] = static_cast<char>(c.target & 0xFF);
    rec[6] = static_cast<char>(c.target >> 8);
    rec[7] = static_cast<char>(c.param);
    rec[8] = static_cast<char>(c.level);
    for (int i = 10; i < 30; ++i) rec[i] = ' ';
    bytes += rec;
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Frame(const std::string& text) {
  std::string f = text + '\r';
  f.resize(49, '\0');
  return f;
}

std::string Line(const std::string& text) { return text + '\r'; }

class CmdsTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lmrtool-cmds-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    show_ = dir_ / "SHOW.LMR";
    // TRAY A+B to 5; DISS A at the free rate 2.5 s; HOME B; REL A-H.
    WriteShow(show_, {{7, 0, 0x0003, 5, 0}, {2, 20, 0x0001, 5, 0}, {9, 40, 0x0002, 0, 0}, {8, 60, 0x00FF, 0, 0}});
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_, show_;
};

// The resync to cue 0 from a zero mirror: every slide is already 0.
std::vector<std::string> ResyncToZero() {
  std::vector<std::string> w;
  for (char p : std::string("0123456789ABCDEF")) w.push_back(Line(std::string("O") + p + "00"));
  for (const char* t : {"R0000", "S0000", "M0000", "LFFFF", "\\0000"}) w.push_back(Frame(t));
  return w;
}

std::string Joined(const std::vector<std::string>& writes) {
  std::string s;
  for (const auto& w : writes) s += w;
  return s;
}

TEST_F(CmdsTool, WholeShowReadableAndRaw) {
  std::vector<std::string> writes = ResyncToZero();
  for (const std::string& w : {Line("O005\r"), Line("O105\r"), Frame("N05"), Frame("I00010"), Frame("H00027"),
                               Frame("H00021"), Line("O1\r"), Frame("M0077")}) {
    writes.push_back(w);
  }
  Result raw = RunTool({"--raw", show_.string()}, dir_);
  EXPECT_EQ(raw.exit_code, 0) << raw.err;
  EXPECT_EQ(raw.out, Joined(writes));

  Result text = RunTool({show_.string()}, dir_);
  EXPECT_EQ(text.exit_code, 0) << text.err;
  std::string expected;
  for (char p : std::string("0123456789ABCDEF")) expected += std::string("O") + p + "00<CR>\n";
  expected +=
      "R0000<CR><NUL*43>\n"
      "S0000<CR><NUL*43>\n"
      "M0000<CR><NUL*43>\n"
      "LFFFF<CR><NUL*43>\n"
      "\\0000<CR><NUL*43>\n"
      "O005<CR><CR>\n"
      "O105<CR><CR>\n"
      "N05<CR><NUL*45>\n"
      "I00010<CR><NUL*42>\n"
      "H00027<CR><NUL*42>\n"
      "H00021<CR><NUL*42>\n"
      "O1<CR><CR>\n"
      "M0077<CR><NUL*43>\n";
  EXPECT_EQ(text.out, expected);
}

TEST_F(CmdsTool, FromAndTo) {
  // Resync to cue 2 replays TRAY and DISS: A and B at 5, A lit.
  std::vector<std::string> writes = {Frame("P005"), Frame("P105")};
  for (char p : std::string("23456789ABCDEF")) writes.push_back(Line(std::string("O") + p + "00"));
  for (const char* t : {"R0001", "S0000", "M0000", "LFFFF", "\\0000"}) writes.push_back(Frame(t));
  // Cue 2 alone: HOME B, whose lamp is dark.
  for (const std::string& w : {Frame("H00027"), Frame("H00021"), Line("O1\r")}) writes.push_back(w);
  Result r = RunTool({"--raw", show_.string(), "2", "2"}, dir_);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, Joined(writes));

  // FROM alone runs to the end; FROM at the cue count is the resync only,
  // and TO beyond the last cue stops there.
  Result tail = RunTool({"--raw", show_.string(), "3"}, dir_);
  Result past = RunTool({"--raw", show_.string(), "3", "99"}, dir_);
  EXPECT_EQ(tail.exit_code, 0);
  EXPECT_EQ(tail.out, past.out);
  EXPECT_EQ(tail.out.substr(tail.out.size() - 49), Frame("M0077"));
  // At the end: A at 5 and lit, B homed; the replay toggles relays A-H
  // as they stand in the cue, without the relay letter mask.
  Result end = RunTool({"--raw", show_.string(), "4"}, dir_);
  std::vector<std::string> all = {Frame("P005")};
  for (char p : std::string("123456789ABCDEF")) all.push_back(Line(std::string("O") + p + "00"));
  for (const char* t : {"R0001", "S0000", "M00FF", "LFFFF", "\\0000"}) all.push_back(Frame(t));
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(end.out, Joined(all));
}

TEST_F(CmdsTool, Failures) {
  WriteShow(dir_ / "EMPTY.LMR", {});
  std::ofstream(dir_ / "NOT.LMR") << "hello";
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{}, 2, "usage"},
      {{(dir_ / "MISSING.LMR").string()}, 1, "not found"},
      {{(dir_ / "NOT.LMR").string()}, 1, "No LUMORA file."},
      {{show_.string(), "5"}, 2, "FROM must be a line number 0..4"},
      {{show_.string(), "x"}, 2, "FROM must be"},
      {{show_.string(), "1", "-1"}, 2, "unknown option"},
      {{show_.string(), "1", "y"}, 2, "TO must be"},
      {{"--hex", show_.string()}, 2, "unknown option"},
  };
  for (const auto& c : cases) {
    Result r = RunTool(c.args, dir_);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << c.message;
  }
  // The message in the user's language.
  const fs::path missing = dir_ / "MISSING.LMR";
  for (auto [locale, text] : std::vector<std::pair<std::string, std::string>>{
           {"de_DE.UTF-8", "nicht gefunden"}, {"nl_NL.UTF-8", "niet gevonden"}, {"en_GB.UTF-8", "not found"}}) {
    Result r = RunTool({missing.string()}, dir_, locale);
    EXPECT_NE(r.err.find(text), std::string::npos) << locale << ": " << r.err;
  }
  // An empty show is a resync to 0 and nothing else.
  Result empty = RunTool({"--raw", (dir_ / "EMPTY.LMR").string()}, dir_);
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_EQ(empty.out, Joined(ResyncToZero()));
}

}  // namespace
