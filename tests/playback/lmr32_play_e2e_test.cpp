// lmr32 as a program (offscreen) against lumora-ctlsim on a real pty:
// started with --play it switches the projectors active and plays, with
// the internal clock and with the time code of a tape; ended with SIGTERM
// it releases the controller.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/pacing_run.h"
#include "controller/controller_commands.h"
#include "controller/memory_transport.h"
#include "devices/ctlsim_process.h"
#include "show/config.h"
#include "show/cue_table.h"
#include "show/show_file.h"
#include "show/show_time.h"
#include "tests/controller/cue_builder.h"
#include "tests/show/temp_dir.h"
#include "tests/support/child_process.h"
#include "tests/support/never_early.h"

namespace lumora::test {
namespace {

class Lmr32Play : public ::testing::Test {
 protected:
  lumora::testing::TempDir dir;
  CtlsimProcess sim;
  ChildProcess lmr32;

  void WriteShow(const std::vector<CueRecord>& cues) { testing::WriteShow(dir / "show.LMR", cues); }
  void WriteConfig(std::uint8_t source, bool autoplay) {
    Settings s;
    s.ClockSource = source;
    s.Autoplay = autoplay;
    std::string reason;
    ASSERT_TRUE(lumora::WriteConfig(s, 0, dir / "LUMORA.CFG", &reason)) << reason;
  }
  void Start(std::vector<std::string> sim_args) {
    sim_args.insert(sim_args.begin(), {"--log", dir / "ctl.log"});
    ASSERT_TRUE(sim.Start(CtlsimBesideThisProgram(), sim_args, 10000)) << sim.error();
    ASSERT_TRUE(lmr32.Start(LMR32_PATH, {"--play", dir / "show.LMR"},
                            {"LUMORA_HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + dir.path(),
                             "LUMORA_COM1=" + sim.ptyPath(), "QT_QPA_PLATFORM=offscreen", "LANG=C", "LC_ALL="},
                            dir / "lmr32.out", dir / "lmr32.err"));
  }
  // Waits (at most limit_ms) until the stand-in has logged `cmd`.
  bool WaitFor(const std::string& cmd, int limit_ms) {
    for (int waited = 0; waited < limit_ms; waited += 100) {
      for (const LoggedCr& l : ReadCtlsimLog(dir / "ctl.log")) {
        if (l.Command == cmd) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  std::vector<LoggedCr> EndAndRead() {
    lmr32.Signal(SIGTERM);
    EXPECT_EQ(lmr32.Wait(30000), 0) << lmr32.Err();
    sim.Stop();
    return ReadCtlsimLog(dir / "ctl.log");
  }
};

CueRecord At(ShowTime t, CueRecord c) {
  c.Time = t;
  return c;
}

TEST_F(Lmr32Play, InternalClockPlaysEveryCueInOrderAndTheEndReleases) {
  const std::vector<CueRecord> cues = {At(80, Cue(CueType::Tray, 0x0003, 2)), At(90, Cue(CueType::Altn, 0x0001)),
                                       At(100, Cue(CueType::Diss, 0x0003, 2)), At(110, Cue(CueType::Ctrl, 1, 7, 7))};
  WriteShow(cues);
  WriteConfig(1, false);  // TC int
  Start({});
  ASSERT_TRUE(WaitFor("Y10707", 40000)) << lmr32.Err();
  const std::vector<LoggedCr> log = EndAndRead();

  // The cues' commands as they are encoded in order, with their times.
  ControllerLink link;
  MemoryTransport mem;
  link.Transport = &mem;
  link.ProjectorsActive = true;
  std::vector<std::string> expected;
  std::vector<std::size_t> first;
  for (const CueRecord& c : cues) {
    mem.bytes.clear();
    EncodeCue(link, c);
    first.push_back(expected.size());
    for (auto& cmd : SplitCommands(mem.bytes)) expected.push_back(cmd);
  }
  ASSERT_GE(log.size(), expected.size() + 2);
  EXPECT_EQ(log.front().Command.substr(0, 1), "G");
  EXPECT_EQ(log.back().Command, "Q");
  const std::size_t at = log.size() - 1 - expected.size();
  std::vector<std::string> tail;
  for (std::size_t i = at; i + 1 < log.size(); ++i) tail.push_back(log[i].Command);
  EXPECT_EQ(tail, expected);
  // Never early, by the times the stand-in read the CRs (its line model
  // may stamp one up to 1/32 closer to the one before while it catches up
  // after a late read): one 10 ms clock tick and one byte of slack.
  std::vector<std::int64_t> arrival, due;
  for (std::size_t i = 0; i < cues.size(); ++i) {
    arrival.push_back(log[at + first[i]].ReadUs);
    due.push_back(std::int64_t{cues[i].Time} * 50000);
  }
  std::string why;
  EXPECT_EQ(EarlyArrivals(arrival, due, 10000 + 1042, &why), std::vector<std::size_t>{}) << why;
}

TEST_F(Lmr32Play, EndedInPlayTheReleaseFollowsWithoutTheCuesQueuedAhead) {
  // A cue every half second, each a CTRL command of its own.
  std::vector<CueRecord> cues;
  for (int i = 0; i < 40; ++i) {
    cues.push_back(At(60 + 10 * i,
                      Cue(CueType::Ctrl, 1, static_cast<std::uint8_t>(0x10 + i), static_cast<std::uint8_t>(0x10 + i))));
  }
  WriteShow(cues);
  WriteConfig(1, false);  // TC int
  Start({});
  ASSERT_TRUE(WaitFor("Y11414", 40000)) << lmr32.Err();  // cue 4
  const std::vector<LoggedCr> log = EndAndRead();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().Command, "Q");
  std::vector<std::string> after;
  bool seen = false;
  for (const LoggedCr& l : log) {
    if (seen && l.Command[0] == 'Y') after.push_back(l.Command);
    if (l.Command == "Y11414") seen = true;
  }
  // The signal follows cue 4 within the 100 ms of the look above; at most
  // the next cue may have been on its way.
  EXPECT_LE(after.size(), 1u) << ::testing::PrintToString(after);
}

TEST_F(Lmr32Play, ExternalTimeCodeStartsPlayWhenTheTapeRuns) {
  WriteShow({At(200, Cue(CueType::Ctrl, 1, 0x10, 0x10)), At(620, Cue(CueType::Ctrl, 1, 0x31, 0x31)),
             At(640, Cue(CueType::Ctrl, 1, 0x32, 0x32))});
  WriteConfig(0, true);  // TC ext, autoplay
  Start({"--tape", "600", "3000"});
  ASSERT_TRUE(WaitFor("Y13232", 40000)) << lmr32.Err();
  const std::vector<LoggedCr> log = EndAndRead();
  std::vector<std::string> ctrl;
  for (const LoggedCr& l : log) {
    if (l.Command[0] == 'Y') ctrl.push_back(l.Command);
  }
  EXPECT_EQ(ctrl, (std::vector<std::string>{"Y13131", "Y13232"}));
  EXPECT_EQ(log.back().Command, "Q");
}

}  // namespace
}  // namespace lumora::test
