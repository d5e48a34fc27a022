// lmrtool play as a program against lumora-ctlsim on a real pty: the
// commands that reach the controller, complete, in order and none early,
// with the internal clock and with the time code of a playing tape; the end
// from SIGTERM; and the refusals of bad calls.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/pacing_run.h"
#include "controller/controller_commands.h"
#include "controller/memory_transport.h"
#include "devices/ctlsim_process.h"
#include "show/cue_table.h"
#include "show/show_file.h"
#include "show/show_time.h"
#include "tests/controller/cue_builder.h"
#include "tests/show/temp_dir.h"
#include "tests/support/child_process.h"
#include "tests/support/never_early.h"

namespace lumora::test {
namespace {

using testing::WriteShow;

std::vector<std::string> Texts(const std::vector<LoggedCr>& log) {
  std::vector<std::string> out;
  for (const LoggedCr& l : log) out.push_back(l.Command);
  return out;
}

CueRecord At(ShowTime t, CueRecord c, std::uint8_t flags = 0) {
  c.Time = t;
  c.Flags = flags;
  return c;
}

// How many commands each cue sends when played in order from the start.
std::vector<std::size_t> CommandsPerCue(const std::vector<CueRecord>& cues) {
  ControllerLink link;
  MemoryTransport mem;
  link.Transport = &mem;
  link.ProjectorsActive = true;
  std::vector<std::size_t> n;
  for (const CueRecord& c : cues) {
    mem.bytes.clear();
    EncodeCue(link, c);
    n.push_back(SplitCommands(mem.bytes).size());
  }
  return n;
}

TEST(NeverEarly, OnlyACommandAheadOfTheOthersIsEarly) {
  // Cues 500 ms apart; offsets in ms from their times.
  const struct {
    const char* what;
    std::vector<std::int64_t> offsetMs;
    std::vector<std::size_t> early;
  } cases[] = {
      {"all on time", {3, 3, 4, 3, 3}, {}},
      {"the first read 28 ms late", {31, 3, 3, 4, 3}, {}},
      {"two late", {3, 40, 3, 25, 3}, {}},
      {"one sent 12 ms early", {3, 3, -9, 3, 3}, {2}},
      {"3 % fast: the clock gains 15 ms a cue", {0, -15, -30, -45, -60}, {3, 4}},
  };
  for (const auto& c : cases) {
    std::vector<std::int64_t> arrival, due;
    for (std::size_t i = 0; i < c.offsetMs.size(); ++i) {
      due.push_back(std::int64_t{4'000'000} + static_cast<std::int64_t>(i) * 500'000);
      arrival.push_back(due.back() + c.offsetMs[i] * 1000);
    }
    EXPECT_EQ(EarlyArrivals(arrival, due, 10000 + 1042), c.early) << c.what;
  }
}

class PlayE2E : public ::testing::Test {
 protected:
  lumora::testing::TempDir dir;
  CtlsimProcess sim;

  void StartSim(std::vector<std::string> extra) {
    extra.insert(extra.begin(), {"--log", dir / "ctl.log"});
    ASSERT_TRUE(sim.Start(CtlsimBesideThisProgram(), extra, 10000)) << sim.error();
  }
  std::vector<std::string> Env() { return {"LUMORA_HOME=" + dir.path(), "LANG=C", "LC_ALL=", "LC_MESSAGES="}; }
  // lmrtool play SHOW --port PTY [extra] against the stand-in, to its end
  // (at most 60 s) with exit 0; then the stand-in is stopped.
  void PlayToTheEnd(ChildProcess& play, const std::string& show, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"play", show, "--port", sim.ptyPath()};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(play.Start(LMRTOOL_PATH, args, Env(), dir / "play.out", dir / "play.err"));
    ASSERT_EQ(play.Wait(60000), 0) << play.Err();
    sim.Stop();
  }

  // lmrtool cmds --raw SHOW: what stepping through the show sends.
  std::vector<std::string> CmdsOf(const std::string& show) {
    ChildProcess p;
    EXPECT_TRUE(p.Start(LMRTOOL_PATH, {"cmds", "--raw", show}, Env(), dir / "cmds.out", dir / "cmds.err"));
    EXPECT_EQ(p.Wait(30000), 0) << p.Err();
    return SplitCommands(p.Out());
  }
};

TEST_F(PlayE2E, InternalClockSendsEveryCueInOrderAsCmdsGivesThemAndNoneEarly) {
  // From 4 s on, so that the state sent at Play (about 1.5 s of bytes) has
  // left before the first cue is due.
  const std::vector<CueRecord> cues = {
      At(80, Cue(CueType::Tray, 0x0003, 3)),      At(90, Cue(CueType::Altn, 0x0001, 0)),
      At(100, Cue(CueType::Diss, 0x0003, 2)),     At(110, Cue(CueType::Rel, 0x0001)),
      At(110, Cue(CueType::Ctrl, 1, 0x41, 0x42)), At(120, Cue(CueType::Snap, 0x0002)),
      At(125, Cue(CueType::Fade, 0x0001, 0, 5)),  At(140, Cue(CueType::Next, 0x0002, 1)),
  };
  const std::string show = dir / "t.LMR";
  WriteShow(show, cues);
  const std::vector<std::string> cmds = CmdsOf(show);
  ASSERT_FALSE(cmds.empty());

  StartSim({});
  ChildProcess play;
  ASSERT_NO_FATAL_FAILURE(PlayToTheEnd(play, show));
  const std::vector<LoggedCr> log = ReadCtlsimLog(dir / "ctl.log");
  const std::vector<std::string> got = Texts(log);

  // Sync: G, then the state at line 0; Play: the same state again, then
  // every cue as `lmrtool cmds` gives them; at the end the release.
  ASSERT_GE(got.size(), cmds.size() + 2);
  EXPECT_EQ(got.front().substr(0, 1), "G");
  EXPECT_EQ(got.back(), "Q");
  const std::size_t lead = got.size() - 1 - cmds.size();
  EXPECT_EQ(std::vector<std::string>(got.begin() + static_cast<long>(lead), got.end() - 1), cmds);
  const std::size_t resync = lead - 1;
  EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.begin() + 1 + static_cast<long>(resync)),
            std::vector<std::string>(cmds.begin(), cmds.begin() + static_cast<long>(resync)));

  // No cue's first command arrives earlier than its time allows (one 10 ms
  // clock tick and one byte of slack), by the times the stand-in read
  // them: its line model may stamp a CR up to 1/32 closer to the one
  // before while it catches up after a late read.
  const std::vector<std::size_t> per = CommandsPerCue(cues);
  std::size_t at = lead + resync;
  std::vector<std::int64_t> arrival, due;
  for (std::size_t i = 0; i < per.size(); ++i) {
    arrival.push_back(log[at].ReadUs);
    due.push_back(std::int64_t{cues[i].Time} * 50000);
    at += per[i];
  }
  std::string why;
  EXPECT_EQ(EarlyArrivals(arrival, due, 10000 + 1042, &why), std::vector<std::size_t>{}) << why;
  // Not on a terminal: one line per cue the show passed.
  EXPECT_NE(play.Out().find("   7 NEXT"), std::string::npos) << play.Out();
}

TEST_F(PlayE2E, AWaitMarkGoesOnAtOnceWhenStandardInputIsAtItsEnd) {
  const std::vector<CueRecord> cues = {At(10, Cue(CueType::Ctrl, 1, 1, 1)),
                                       At(20, Cue(CueType::Ctrl, 1, 2, 2), WaitMark),
                                       At(30, Cue(CueType::Ctrl, 1, 3, 3))};
  const std::string show = dir / "w.LMR";
  WriteShow(show, cues);
  StartSim({});
  ChildProcess play;
  ASSERT_NO_FATAL_FAILURE(PlayToTheEnd(play, show));
  const std::vector<std::string> got = Texts(ReadCtlsimLog(dir / "ctl.log"));
  std::vector<std::string> ctrl;
  for (const auto& c : got) {
    if (c[0] == 'Y') ctrl.push_back(c);
  }
  EXPECT_EQ(ctrl, (std::vector<std::string>{"Y10101", "Y10202", "Y10303"}));
}

TEST_F(PlayE2E, ExternalClockFollowsATapeThatStartsInTheMiddle) {
  // The tape starts at 30 s: the cue at 10 s is only part of the state
  // sent at Play; the two after 30 s go out live, in order.
  const std::vector<CueRecord> cues = {At(200, Cue(CueType::Ctrl, 1, 0x10, 0x10)),
                                       At(620, Cue(CueType::Ctrl, 1, 0x31, 0x31)),
                                       At(640, Cue(CueType::Ctrl, 1, 0x32, 0x32))};
  const std::string show = dir / "e.LMR";
  WriteShow(show, cues);
  StartSim({"--tape", "600", "500", "--tape-stop", "10"});
  ChildProcess play;
  ASSERT_NO_FATAL_FAILURE(PlayToTheEnd(play, show, {"--clock", "ext"}));
  const std::vector<LoggedCr> log = ReadCtlsimLog(dir / "ctl.log");
  std::vector<std::string> ctrl;
  std::vector<std::int64_t> when;
  for (const LoggedCr& l : log) {
    if (l.Command[0] == 'Y') {
      ctrl.push_back(l.Command);
      // When the stand-in read the CR: its line model stamps a burst after
      // a late read at 31/32 of real time, which is no lateness of ours.
      when.push_back(l.ReadUs);
    }
  }
  ASSERT_EQ(ctrl, (std::vector<std::string>{"Y13131", "Y13232"}));
  EXPECT_GE(when[1] - when[0], 1'000'000 - 10000 - 1042);
  EXPECT_EQ(Texts(log).back(), "Q");
}

TEST_F(PlayE2E, SigtermEndsCleanlyWithTheControllerReleased) {
  const std::vector<CueRecord> cues = {At(10, Cue(CueType::Ctrl, 1, 1, 1)), At(1200, Cue(CueType::Ctrl, 1, 2, 2))};
  const std::string show = dir / "s.LMR";
  WriteShow(show, cues);
  StartSim({});
  ChildProcess play;
  ASSERT_TRUE(
      play.Start(LMRTOOL_PATH, {"play", show, "--port", sim.ptyPath()}, Env(), dir / "play.out", dir / "play.err"));
  // Until the first cue has arrived (at most 20 s).
  bool first = false;
  for (int i = 0; i < 200 && !first; ++i) {
    for (const LoggedCr& l : ReadCtlsimLog(dir / "ctl.log")) first = first || l.Command == "Y10101";
    if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(first);
  play.Signal(SIGTERM);
  EXPECT_EQ(play.Wait(20000), 0) << play.Err();
  sim.Stop();
  const std::vector<std::string> got = Texts(ReadCtlsimLog(dir / "ctl.log"));
  EXPECT_EQ(got.back(), "Q");
  for (const auto& c : got) EXPECT_NE(c, "Y10202") << "the cue a minute ahead never went";
}

TEST_F(PlayE2E, AStandInKilledMidShowEndsThePlayWithExitOneAndTheReason) {
  // A cue every second for 20 s; the stand-in dies after the first.
  std::vector<CueRecord> cues;
  for (std::uint8_t i = 1; i <= 20; ++i) cues.push_back(At(20 * i, Cue(CueType::Ctrl, 1, i, i)));
  const std::string show = dir / "k.LMR";
  WriteShow(show, cues);
  StartSim({});
  const std::string line = sim.ptyPath();
  ChildProcess play;
  ASSERT_TRUE(play.Start(LMRTOOL_PATH, {"play", show, "--port", line}, Env(), dir / "play.out", dir / "play.err"));
  bool first = false;
  for (int i = 0; i < 200 && !first; ++i) {
    for (const LoggedCr& l : ReadCtlsimLog(dir / "ctl.log")) first = first || l.Command == "Y10101";
    if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(first);
  ASSERT_EQ(kill(sim.pid(), SIGKILL), 0);
  sim.Stop();
  EXPECT_EQ(play.Wait(30000), 1) << play.Err();
  EXPECT_NE(play.Err().find("lmrtool play: Line to the show controller lost: " + line + ": Input/output error"),
            std::string::npos)
      << play.Err();
  EXPECT_EQ(play.Out().find("  19 CTRL"), std::string::npos) << "the show did not play on into nothing";
}

TEST_F(PlayE2E, AfterAHomeCueSetsTheInternalClockBackEachPassIsPrintedAgain) {
  // HOME at 2 s sets the own clock to 0: the show starts again, and each
  // pass prints its cues as the first did; what lies behind the HOME is
  // never reached.
  struct Case {
    const char* what;
    std::vector<CueRecord> cues;
  } cases[] = {
      {"HOME the last cue", {At(10, Cue(CueType::Ctrl, 1, 1, 1)), At(40, Cue(CueType::Home, 0x0001))}},
      {"a cue behind the HOME",
       {At(10, Cue(CueType::Ctrl, 1, 1, 1)), At(40, Cue(CueType::Home, 0x0001)), At(200, Cue(CueType::Ctrl, 1, 2, 2))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((dir / "ctl.log").c_str());
    const std::string show = dir / "h.LMR";
    WriteShow(show, c.cues);
    StartSim({});
    ChildProcess play;
    ASSERT_TRUE(
        play.Start(LMRTOOL_PATH, {"play", show, "--port", sim.ptyPath()}, Env(), dir / "play.out", dir / "play.err"));
    // Until the first cue has arrived three times: the third pass (at most 30 s).
    std::size_t passes = 0;
    for (int i = 0; i < 300 && passes < 3; ++i) {
      passes = 0;
      for (const LoggedCr& l : ReadCtlsimLog(dir / "ctl.log")) passes += l.Command == "Y10101" ? 1 : 0;
      if (passes < 3) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_GE(passes, 3u) << "the show did not start again";
    // The line of the cue just sent comes when the clock has passed it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    play.Signal(SIGTERM);
    EXPECT_EQ(play.Wait(20000), 0) << play.Err();
    sim.Stop();
    const std::string out = play.Out();
    std::size_t printed = 0;
    for (std::size_t at = out.find("   0 CTRL"); at != std::string::npos; at = out.find("   0 CTRL", at + 1)) ++printed;
    EXPECT_GE(printed, 3u) << out;
    EXPECT_EQ(out.find("   2 CTRL"), std::string::npos) << out;
  }
}

// A rehearsal: no port is opened (COM1 and COM2 do not exist), the show
// runs to its end on the internal clock and the dropped commands are
// counted: Sync's set-up, the three cues, the release.
TEST_F(PlayE2E, WithoutAControllerTheShowRunsAndItsCommandsAreCounted) {
  const std::string show = dir / "r.LMR";
  WriteShow(show, {At(10, Cue(CueType::Ctrl, 1, 1, 1)), At(20, Cue(CueType::Ctrl, 1, 2, 2)),
                   At(30, Cue(CueType::Ctrl, 1, 3, 3))});
  const struct {
    const char* what;
    const char* ini;
    std::vector<std::string> extra;
  } cases[] = {{"--controller none", "[Ports]\nCOM1=/nonexistent/1\nCOM2=/nonexistent/2\n", {"--controller", "none"}},
               {"[Ports] Controller=none", "[Ports]\nController=none\n", {}}};
  for (const auto& c : cases) {
    std::ofstream(dir / "lumora.ini") << c.ini;
    std::vector<std::string> args{"play", show};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    ChildProcess play;
    ASSERT_TRUE(play.Start(LMRTOOL_PATH, args, Env(), dir / "play.out", dir / "play.err"));
    ASSERT_EQ(play.Wait(60000), 0) << c.what << ": " << play.Err();
    const std::string err = play.Err();
    const std::string said = "lmrtool play: no controller: ";
    const auto at = err.find(said);
    ASSERT_NE(at, std::string::npos) << c.what << ": " << err;
    const int counted = std::atoi(err.c_str() + at + said.size());
    EXPECT_GE(counted, 5) << c.what << ": " << err;
    EXPECT_NE(err.find(" commands counted and dropped"), std::string::npos) << c.what << ": " << err;
    EXPECT_EQ(err.find("no link"), std::string::npos) << c.what << ": " << err;
  }
}

TEST_F(PlayE2E, BadCallsAreRefusedWithExitTwo) {
  const std::string show = dir / "ok.LMR";
  WriteShow(show, {At(10, Cue(CueType::Ctrl, 1, 1, 1))});
  std::ofstream(dir / "bad.LMR") << "not a show";
  struct Case {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"unknown option", {"play", show, "--fast"}},
      {"bad clock", {"play", show, "--clock", "wall"}},
      {"bad time", {"play", show, "--from", "soon"}},
      {"bad seconds", {"play", show, "--from", "1:75"}},
      {"port and card", {"play", show, "--port", "/dev/null", "--card"}},
      {"port and no controller", {"play", show, "--port", "/dev/null", "--controller", "none"}},
      {"card and no controller", {"play", show, "--card", "--controller", "none"}},
      {"a controller named", {"play", show, "--controller", "serial"}},
      {"missing show", {"play", dir / "none.LMR", "--port", "/dev/null"}},
      {"bad show", {"play", dir / "bad.LMR", "--port", "/dev/null"}},
      {"missing port", {"play", show, "--port", dir / "no-such-tty"}},
      {"no terminal", {"play", show, "--port", "/dev/null"}},
  };
  for (const Case& c : cases) {
    ChildProcess p;
    ASSERT_TRUE(p.Start(LMRTOOL_PATH, c.args, Env(), dir / "bad.out", dir / "bad.err"));
    EXPECT_EQ(p.Wait(30000), 2) << c.what;
    EXPECT_NE(p.Err().find("lmrtool play: "), std::string::npos) << c.what << ": " << p.Err();
  }
}

}  // namespace
}  // namespace lumora::test
