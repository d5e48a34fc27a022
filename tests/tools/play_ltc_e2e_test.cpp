// lmrtool play following LTC, against lumora-ctlsim on a pty: an LTC track
// that lmrtool ltc wrote, read at its own pace as the input, carries the
// show; the cues after the track's start go out live at their LTC moments,
// and the state before it with Play. Bad LTC options are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/pacing_run.h"
#include "devices/ctlsim_process.h"
#include "show/cue_table.h"
#include "show/show_file.h"
#include "show/show_time.h"
#include "tests/controller/cue_builder.h"
#include "tests/show/temp_dir.h"
#include "tests/support/child_process.h"

namespace lumora::test {
namespace {

using testing::WriteShow;

CueRecord At(ShowTime t, CueRecord c) {
  c.Time = t;
  return c;
}

class PlayLtcE2E : public ::testing::Test {
 protected:
  lumora::testing::TempDir dir;
  CtlsimProcess sim;
  std::vector<std::string> Env() { return {"LUMORA_HOME=" + dir.path(), "LANG=C", "LC_ALL=", "LC_MESSAGES="}; }
  int Tool(const std::vector<std::string>& args, ChildProcess& p, int limit_ms = 60000) {
    EXPECT_TRUE(p.Start(LMRTOOL_PATH, args, Env(), dir / "tool.out", dir / "tool.err"));
    return p.Wait(limit_ms);
  }
};

TEST_F(PlayLtcE2E, CuesLeaveAtTheirLtcMoments) {
  // LTC from 01:00:28:00 for 8 s; the offset 01:00:00:00 makes that show
  // time 28 s to 36 s.
  ChildProcess writer;
  ASSERT_EQ(Tool({"ltc", dir / "ltc.wav", "--from", "01:00:28:00", "--length", "8"}, writer), 0) << writer.Err();
  const std::vector<CueRecord> cues = {At(200, Cue(CueType::Ctrl, 1, 0x10, 0x10)),
                                       At(620, Cue(CueType::Ctrl, 1, 0x31, 0x31)),
                                       At(680, Cue(CueType::Ctrl, 1, 0x33, 0x33))};
  const std::string show = dir / "l.LMR";
  WriteShow(show, cues);
  ASSERT_TRUE(sim.Start(CtlsimBesideThisProgram(), {"--log", dir / "ctl.log"}, 10000)) << sim.error();
  ChildProcess play;
  ASSERT_EQ(Tool({"play", show, "--port", sim.ptyPath(), "--clock", "ltc", "--ltc-device", "file:" + (dir / "ltc.wav"),
                  "--ltc-offset", "01:00:00:00"},
                 play),
            0)
      << play.Err();
  sim.Stop();
  EXPECT_NE(play.Err().find("LTC locked (25 fps)"), std::string::npos) << play.Err();

  std::vector<std::string> ctrl;
  std::vector<std::int64_t> when;
  for (const LoggedCr& l : ReadCtlsimLog(dir / "ctl.log")) {
    if (l.Command[0] == 'Y') {
      ctrl.push_back(l.Command);
      when.push_back(l.Us);
    }
  }
  // The cue at 10 s was passed before the track began (a CTRL command is
  // no part of the projectors' state); the two after its start go out
  // live, three seconds apart as their times are.
  ASSERT_EQ(ctrl, (std::vector<std::string>{"Y13131", "Y13333"}));
  const std::int64_t gap = when[1] - when[0];
  EXPECT_GE(gap, 3'000'000 - 40'000);
  EXPECT_LE(gap, 3'000'000 + 40'000);
}

TEST_F(PlayLtcE2E, BadLtcOptionsAreRefusedWithExitTwo) {
  const std::string show = dir / "ok.LMR";
  WriteShow(show, {At(10, Cue(CueType::Ctrl, 1, 1, 1))});
  const struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"device kind", {"--ltc-device", "jack:1"}},
      {"no such file", {"--ltc-device", "file:" + (dir / "none.wav")}},
      {"offset", {"--ltc-offset", "1:00:00"}},
      {"offset beyond the rate", {"--ltc-fps", "24", "--ltc-offset", "00:00:00:24"}},
      {"rate", {"--ltc-fps", "60"}},
      {"value missing", {"--ltc-fps"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"play", show, "--port", "/dev/null", "--clock", "ltc"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ChildProcess p;
    EXPECT_EQ(Tool(args, p, 30000), 2) << c.what;
    EXPECT_NE(p.Err().find("lmrtool play: "), std::string::npos) << c.what << ": " << p.Err();
  }
}

}  // namespace
}  // namespace lumora::test
