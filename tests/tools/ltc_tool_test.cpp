// lmrtool ltc as a program: the file it writes, read back by the follower,
// and its refusals of bad input.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_tool.h"
#include "timecode/ltc_follower.h"

namespace lumora {
namespace {

// Runs lmrtool ltc in a folder made for the test and judges it from outside, by exit status,
// stderr and the file written. Good files are opened with libsndfile and their samples fed to
// LtcFollower, whose frames must continue one by one from the start label; bad calls must leave no
// file.
class LtcTool : public ::testing::Test {
 protected:
  // A fresh folder per test: suites of several checkouts may run side by
  // side, and a fixed name would let one delete the files of another.
  void SetUp() override {
    // The leading :: picks Google Test's TempDir() function, as plain testing means
    // lumora::testing here. mkdtemp replaces the six X's in place, so the string cannot be const.
    std::string pattern = ::testing::TempDir() + "/ltc_tool_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // If mkdtemp failed, dir_ is still empty and nothing is removed. The error code keeps a failed
    // removal from throwing.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  testing::ToolResult Ltc(std::vector<std::string> args) {
    args.insert(args.begin(), "ltc");
    return testing::RunProgram(LMRTOOL_PATH, args, dir_);
  }
  std::string dir_;
};

// first is the label expected on the first frame, and frames is the length times the frame rate:
// 1.5 s at 24 gives 36, and 1 s at 29.97 rounds to 30.
struct FileCase {
  std::vector<std::string> args;
  int rate;
  LtcRate fps;
  const char* first;
  int frames;
};

TEST_F(LtcTool, WritesFramesThatReadBack) {
  // The second case crosses the hour after four frames. The third crosses a minute in drop-frame
  // counting, where 00:00:59;29 is followed by 00:01:00;02, yet the frame numbers must run on
  // without a gap.
  const FileCase cases[] = {
      {{"--from", "01:00:00:00", "--length", "2.00"}, 48000, LtcRate::Fps25, "01:00:00:00", 50},
      {{"--from", "00:59:59:20", "--length", "0:01.50", "--fps", "24", "--rate", "44100"}, 44100, LtcRate::Fps24,
       "00:59:59:20", 36},
      {{"--from", "00:00:59;28", "--length", "1", "--fps", "29.97df"}, 48000, LtcRate::Fps2997Df, "00:00:59;28", 30},
      {{"--from", "10:00:00:00", "--length", "0.5", "--fps", "30", "--rate", "96000"}, 96000, LtcRate::Fps30,
       "10:00:00:00", 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const std::string out = dir_ + "/out.wav";
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), out);
    const auto run = Ltc(args);
    ASSERT_EQ(run.status, 0) << run.err;

    // libsndfile wants the format field zero when it opens a file for reading, hence the braces.
    SF_INFO info{};
    SNDFILE* f = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.samplerate, c.rate);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames));
    sf_readf_short(f, samples.data(), info.frames);
    sf_close(f);

    LtcFollower follower({static_cast<double>(c.rate), {}, {}});
    std::vector<LtcFrame> frames;
    follower.Feed(std::span<const std::int16_t>(samples), frames);
    // A frame lost at either end of the file makes this count fall short, so the first and the
    // last must decode too.
    ASSERT_EQ(static_cast<int>(frames.size()), c.frames);
    // The result is dereferenced directly, so a label in the table must be valid at its own rate.
    const std::int64_t first = LtcFrameNumber(*ParseLtcLabel(c.first, c.fps), c.fps);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].Number, first + static_cast<std::int64_t>(i)) << i;
      EXPECT_EQ(frames[i].Rate, c.fps);
    }
  }
}

TEST_F(LtcTool, RefusesBadInputWithExitTwo) {
  // Some cases hang on the rate: at the default 25 the frames run from 0 to 24, so :25 is refused,
  // and 00:01:00;00 is a label that drop-frame counting skips.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"o.wav", "--length", "2"},
      {"o.wav", "--from", "01:00:00:00"},
      {"o.wav", "--from", "01:00:00:25", "--length", "2"},
      {"o.wav", "--from", "00:01:00;00", "--length", "2", "--fps", "29.97df"},
      {"o.wav", "--from", "1:00:00", "--length", "2"},
      {"o.wav", "--from", "01:00:00:00", "--length", "0"},
      {"o.wav", "--from", "01:00:00:00", "--length", "two"},
      {"o.wav", "--from", "01:00:00:00", "--length", "2", "--fps", "auto"},
      {"o.wav", "--from", "01:00:00:00", "--length", "2", "--fps", "50"},
      {"o.wav", "--from", "01:00:00:00", "--length", "2", "--rate", "4000"},
      {"o.wav", "--from", "01:00:00:00", "--length", "2", "--rate", "48k"},
      {"o.wav", "--from", "01:00:00:00", "--length", "2", "--loud"},
      {"o.wav", "--from"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    std::vector<std::string> in_dir = args;
    // The first argument is the output path, moved into the test's folder; the case without
    // arguments has none to change.
    if (!in_dir.empty()) in_dir[0] = dir_ + "/" + in_dir[0];
    const auto run = Ltc(in_dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("lmrtool ltc: "), std::string::npos) << run.err;
    // The cases share one file name, so a file left by one would also fail those after it; look at
    // the first failure.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/o.wav"));
  }
}

}  // namespace
}  // namespace lumora
