// What lmrtool loads. Its quick subcommands must start without the GUI
// toolkit, the sound server, ALSA or D-Bus: each is run here as a user runs
// it, and the dynamic loader's own account (LD_DEBUG=files) names every
// shared object that the run mapped, at start and opened later. The same
// account of the subcommands that do need them shows that it would see
// them. A copy of lmrtool without its modules still does the quick
// subcommands and says clearly why the others cannot run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/controller/cue_builder.h"
#include "tests/playback/wave_fixture.h"
#include "tests/support/run_tool.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using test::Cue;
using testing::NoiseSamples;
using testing::TempDir;
using testing::WriteShow;
using testing::WriteSound;

// The libraries the quick subcommands do without.
const std::regex Heavy("^lib(Qt6[A-Za-z]*|pulse[-a-z0-9.]*|asound|dbus-1)\\.so");

struct Loaded {
  testing::ToolResult run;
  std::set<std::string> objects;  // file names, e.g. "libQt6Gui.so.6"
};

// Runs `program args` in dir with the loader's account of the files it
// opened written beside, and collects the names in it.
Loaded RunCounting(const std::string& program, const std::vector<std::string>& args, const TempDir& dir,
                   const std::vector<std::pair<std::string, std::string>>& env = {}) {
  const fs::path account = dir / "loader";
  fs::remove_all(account);
  fs::create_directories(account);
  std::vector<std::pair<std::string, std::string>> vars = {
      {"LC_ALL", "C"}, {"LD_DEBUG", "files"}, {"LD_DEBUG_OUTPUT", (account / "ld").string()}};
  vars.insert(vars.end(), env.begin(), env.end());
  Loaded l;
  l.run = testing::RunProgram(program, args, dir.path(), std::chrono::seconds(60), vars);
  // Lines as "   1234:	file=libsndfile.so.1 [0];  needed by lmrtool [0]"
  // or "... dynamically loaded by ...", one file per process.
  const std::regex fileLine("file=([^ ]+) \\[");
  for (const auto& entry : fs::directory_iterator(account)) {
    const std::string text = testing::Slurp(entry.path().string());
    for (std::sregex_iterator it(text.begin(), text.end(), fileLine), end; it != end; ++it) {
      l.objects.insert(fs::path((*it)[1].str()).filename().string());
    }
  }
  return l;
}

std::vector<std::string> HeavyOnes(const std::set<std::string>& objects) {
  std::vector<std::string> heavy;
  for (const auto& o : objects) {
    if (std::regex_search(o, Heavy)) heavy.push_back(o);
  }
  return heavy;
}

class LightTool : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteShow(dir / "show.lmr", {Cue(CueType::Rel, 0x0001, 0, 0, 2), Cue(CueType::Snap, 0x0003, 0, 0, 10),
                                 Cue(CueType::Fade, 0x0004, 20, 100, 30)});
    ASSERT_TRUE(WriteSound(dir / "in.wav", NoiseSamples(2205 * 4)));
    const auto dump = testing::RunProgram(testing::SiblingProgram("lmrtool"), {"dump", Path("show.lmr")}, dir.path());
    ASSERT_EQ(dump.status, 0) << dump.err;
    std::ofstream(dir / "show.txt") << dump.out;
  }
  std::string Path(const std::string& name) const { return dir / name; }

  TempDir dir;
};

// The lmrtool modules a run opened.
std::set<std::string> Modules(const std::set<std::string>& objects) {
  std::set<std::string> modules;
  for (const auto& o : objects) {
    if (o.rfind("liblumora_tool_", 0) == 0) modules.insert(o);
  }
  return modules;
}

TEST_F(LightTool, QuickSubcommandsLoadNoGuiSoundOrDbusLibrary) {
  const std::string hex = "35 55 55 55 55 35 33 35 33 55 33 33 33 33 35 33 33 35 33 55 33 33 35 35 55";
  const struct {
    std::vector<std::string> args;
    std::set<std::string> modules;  // the sound files' subcommands open theirs
  } cases[] = {
      {{"--version"}, {}},
      {{"dump", Path("show.lmr")}, {}},
      {{"dump", Path("show.lmr"), "--seconds"}, {}},
      {{"undump", Path("show.txt"), Path("copy.lmr")}, {}},
      {{"cmds", Path("show.lmr")}, {}},
      {{"config", Path("missing.cfg")}, {}},
      {{"decode", hex}, {"liblumora_tool_wave.so"}},
      {{"render", Path("show.lmr"), Path("in.wav"), Path("out.wav")}, {"liblumora_tool_wave.so"}},
      {{"decode", Path("out.wav")}, {"liblumora_tool_wave.so"}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += " " + a;
    SCOPED_TRACE("lmrtool" + shown);
    const Loaded l = RunCounting(testing::SiblingProgram("lmrtool"), c.args, dir);
    EXPECT_EQ(l.run.status, 0) << l.run.err;
    // The account is there: the C library is always among the files.
    EXPECT_TRUE(l.objects.count("libc.so.6")) << "no loader account read";
    EXPECT_EQ(HeavyOnes(l.objects), std::vector<std::string>{});
    EXPECT_EQ(Modules(l.objects), c.modules);
  }
}

// The sound files' subcommands are lmrtool's slow ones only by the size of
// their files: their module brings the sound-file libraries and no C++
// runtime of its own, whose loading and start would cost a short render
// more than a millisecond. A build whose program already starts with the
// runtime (the undefined-behaviour checker brings it) has none to save.
TEST_F(LightTool, SoundFileSubcommandsLoadNoCxxRuntimeOfTheirOwn) {
  const std::regex runtime("^lib(stdc\\+\\+|gcc_s)\\.so");
  const auto runtimeOf = [&](const std::set<std::string>& objects) {
    std::vector<std::string> found;
    for (const auto& o : objects) {
      if (std::regex_search(o, runtime)) found.push_back(o);
    }
    return found;
  };
  const Loaded start = RunCounting(testing::SiblingProgram("lmrtool"), {"--version"}, dir);
  ASSERT_EQ(start.run.status, 0) << start.run.err;
  ASSERT_TRUE(start.objects.count("libc.so.6")) << "no loader account read";
  const std::vector<std::string> atStart = runtimeOf(start.objects);
  const std::vector<std::string> cases[] = {
      {"render", Path("show.lmr"), Path("in.wav"), Path("out.wav")},
      {"render", Path("show.lmr"), Path("in.wav"), Path("out.flac")},
      {"decode", Path("out.wav")},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE("lmrtool " + args[0] + " " + args.back());
    const Loaded l = RunCounting(testing::SiblingProgram("lmrtool"), args, dir);
    EXPECT_EQ(l.run.status, 0) << l.run.err;
    EXPECT_TRUE(l.objects.count("libsndfile.so.1")) << "the module was not seen opening its libraries";
    EXPECT_EQ(runtimeOf(l.objects), atStart);
  }
}

// The same account sees the libraries where a subcommand needs them, so the
// rule above cannot pass by seeing nothing.
TEST_F(LightTool, TheAccountSeesTheLibrariesOfTheOtherSubcommands) {
  const struct {
    std::vector<std::string> args;
    std::string library;
  } cases[] = {
      {{"play", "--help"}, "libpulse.so.0"},
      {{"play", "--help"}, "libasound.so.2"},
      {{"play", "--help"}, "libstdc++.so.6"},
#ifdef LUMORA_HAS_PICTURES
      {{"print", "--help"}, "libQt6Gui.so.6"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("lmrtool " + c.args[0] + " needs " + c.library);
    const Loaded l = RunCounting(testing::SiblingProgram("lmrtool"), c.args, dir);
    EXPECT_EQ(l.run.status, 0) << l.run.err;
    EXPECT_TRUE(l.objects.count(c.library));
  }
}

TEST_F(LightTool, WithoutItsModulesItDoesTheQuickSubcommandsAndSaysWhyNotTheOthers) {
  const fs::path alone = dir / "alone";
  fs::create_directories(alone);
  fs::copy_file(testing::SiblingProgram("lmrtool"), alone / "lmrtool");
  const std::string lmrtool = (alone / "lmrtool").string();

  const auto expected = testing::RunProgram(testing::SiblingProgram("lmrtool"), {"cmds", Path("show.lmr")}, dir.path());
  const auto cmds = testing::RunProgram(lmrtool, {"cmds", Path("show.lmr")}, dir.path());
  EXPECT_EQ(cmds.status, 0) << cmds.err;
  EXPECT_EQ(cmds.out, expected.out);
  EXPECT_NE(cmds.out, "");

  const auto play = testing::RunProgram(lmrtool, {"play", Path("show.lmr")}, dir.path());
  EXPECT_EQ(play.status, 1);
  EXPECT_EQ(play.out, "");
  EXPECT_EQ(play.err.rfind("lmrtool play: the module liblumora_tool_play.so cannot be loaded: ", 0), 0u) << play.err;

  // The listing holds what there is and says on stderr what is missing.
  const auto help = testing::RunProgram(lmrtool, {"--help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("\n  dump       print a show file"), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find("\n  play "), std::string::npos) << help.out;
  EXPECT_NE(help.err.find("lmrtool: the module liblumora_tool_play.so cannot be loaded: "), std::string::npos)
      << help.err;
}

}  // namespace
}  // namespace lumora
