// lmrtool play following LTC, against lumora-ctlsim on a pty: an LTC track
// that lmrtool ltc wrote, read at its own pace as the input, carries the
// show; the cues after the track's start go out live at their LTC moments,
// and the state before it with Play. The same track played into a private
// sound server's sink, followed on its monitor. Bad LTC options are
// refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bench/pacing_run.h"
#include "devices/ctlsim_process.h"
#include "show/cue_table.h"
#include "show/show_file.h"
#include "show/show_time.h"
#include "tests/controller/cue_builder.h"
#include "tests/show/temp_dir.h"
#include "controller/paced_send.h"
#include "tests/support/child_process.h"
#include "tests/support/private_pulse.h"
#include "timecode/ltc_receiver.h"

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
      when.push_back(l.ReadUs);  // the line model's stamp can run 1/32 fast after a late read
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

// The whole way over a sound server: lmrtool ltc's track played with paplay
// into the null sink "ltc" (the default sink is another one, so lmrtool
// play hears it only where it is told to listen), lmrtool play following
// that sink's monitor, the stand-in on a pty. A receiver of the test's own
// on the same monitor says when each frame came through: the LTC moment of
// a cue is then the moment its frame came in plus the time from the
// frame's to the cue's.
//
// The show clock takes the signal in its own steps of 50 ms, but where the
// signal stands at each tick is known to the millisecond, so a cue is
// placed on the line by time: its CR begins no earlier than one byte's
// time before the moment, not up to a step and a counter tick (60 ms)
// after it. The two receivers each take off the latency the server
// reports for their own stream; on a busy machine those reports disagree
// by up to 20 ms from one run to the next (ltc_bench shows it), which is
// allowed on either side; and the stand-in may read a CR late when it was
// held up.
TEST_F(PlayLtcE2E, OverASoundServerEveryCrArrivesAtItsLtcMoment) {
  testing::PrivatePulse pulse(dir / "pulse", 48000, {"ltc"});
  ASSERT_TRUE(pulse.Ready());
  std::vector<std::string> env = Env();
  for (const auto& [k, v] : pulse.Environment()) env.push_back(k + "=" + v);
  // LTC from 01:00:08:00 for 8 s: show time 8 s to 16 s.
  ChildProcess writer;
  ASSERT_EQ(Tool({"ltc", dir / "ltc.wav", "--from", "01:00:08:00", "--length", "8"}, writer), 0) << writer.Err();
  const std::vector<ShowTime> times = {200, 226, 252, 278, 304};
  std::vector<CueRecord> cues;
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < times.size(); ++i) {
    const auto v = static_cast<std::uint16_t>(0x31 + i);
    cues.push_back(At(times[i], Cue(CueType::Ctrl, 1, v, v)));
    expected.push_back("Y1" + std::to_string(31 + i) + std::to_string(31 + i));
  }
  const std::string show = dir / "s.LMR";
  WriteShow(show, cues);
  ASSERT_TRUE(sim.Start(CtlsimBesideThisProgram(), {"--log", dir / "ctl.log"}, 10000)) << sim.error();

  pulse.UseInThisProcess();
  CaptureFailure failure;
  auto capture = MakeAudioCapture("pulse:ltc.monitor", failure);
  ASSERT_NE(capture, nullptr);
  LtcFollowerSettings settings;
  settings.Offset = {1, 0, 0, 0};
  LtcReceiver witness(std::move(capture), settings);
  ASSERT_TRUE(witness.Start(failure)) << failure.Detail;

  ChildProcess play;
  ASSERT_TRUE(play.Start(LMRTOOL_PATH,
                         {"play", show, "--port", sim.ptyPath(), "--clock", "ltc", "--ltc-device", "pulse:ltc.monitor",
                          "--ltc-offset", "01:00:00:00"},
                         env, dir / "play.out", dir / "play.err"));
  // Listening once it has told the first state (no signal yet).
  for (int i = 0; i < 500 && play.Err().find("LTC lost") == std::string::npos && play.Running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(play.Err().find("LTC lost"), std::string::npos) << play.Err();
  ChildProcess paplay;
  ASSERT_TRUE(paplay.Start("paplay", {"--device=ltc", dir / "ltc.wav"}, env, dir / "paplay.out", dir / "paplay.out"));
  std::vector<LtcReading> heard;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while ((paplay.Running() || play.Running()) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const LtcReading& r : witness.Take()) heard.push_back(r);
  }
  witness.Stop();
  ASSERT_EQ(paplay.Wait(1000), 0) << paplay.Err();
  ASSERT_EQ(play.Wait(1000), 0) << play.Err();
  sim.Stop();
  EXPECT_NE(play.Err().find("LTC locked (25 fps)"), std::string::npos) << play.Err();
  ASSERT_GE(heard.size(), 150u) << "the witness heard the track";

  std::vector<std::string> got;
  std::vector<std::int64_t> when;
  for (const LoggedCr& l : ReadCtlsimLog(dir / "ctl.log")) {
    if (l.Command[0] == 'Y') {
      got.push_back(l.Command);
      when.push_back(l.ReadUs);
    }
  }
  ASSERT_EQ(got, expected);
  constexpr double LatencyReportsMs = 20, LateReadMs = 5;
  const double byte_ms = static_cast<double>(PacingByteNs) / 1e6;
  for (std::size_t i = 0; i < times.size(); ++i) {
    const double cue_ms = times[i] * 50.0;
    // The frame of the cue's time: the last one whose time is not after it.
    const auto frame = std::find_if(heard.rbegin(), heard.rend(), [&](const LtcReading& r) {
      return r.Frame.ShowTimeMs <= cue_ms;
    });
    ASSERT_NE(frame, heard.rend()) << expected[i];
    const double moment_us = static_cast<double>(frame->ArrivedUs) + (cue_ms - frame->Frame.ShowTimeMs) * 1000.0;
    const double off_ms = (static_cast<double>(when[i]) - moment_us) / 1000.0;
    std::printf("  %s at %.2f s: CR %+.1f ms from its LTC moment\n", expected[i].c_str(), cue_ms / 1000, off_ms);
    EXPECT_GE(off_ms, -(byte_ms + LatencyReportsMs)) << expected[i];
    EXPECT_LE(off_ms, LatencyReportsMs + LateReadMs) << expected[i];
  }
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
