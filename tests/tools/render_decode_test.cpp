// lmrtool render and decode as a user runs them: a show and a sound file
// written here, the render checked sample by sample against a timeline of
// frames worked out in this test with a software controller of its own.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "emuctl/soft_controller.h"
#include "tests/controller/cue_builder.h"
#include "tests/playback/wave_fixture.h"
#include "tests/support/run_tool.h"

namespace lumora {
namespace {

using test::Cue;
using testing::NoiseSamples;
using testing::ReadSound;
using testing::TempDir;
using testing::WriteShow;
using testing::WriteSound;

constexpr std::size_t Buf = 2205;  // sample frames per 50 ms buffer

testing::ToolResult Lmrtool(const TempDir& dir, const std::vector<std::string>& args) {
  return testing::RunProgram(testing::SiblingProgram("lmrtool"), args, dir.path(), std::chrono::seconds(120),
                             {{"LC_ALL", "C"}});
}

// The frame bytes a buffer's left samples carry.
std::array<std::uint8_t, 25> FrameIn(const std::vector<short>& s, std::size_t firstFrame) {
  std::array<std::uint8_t, 25> f{};
  for (std::size_t k = 0; k < 200; ++k) {
    const std::size_t i = firstFrame + (2205 * k + 199) / 200;
    if (s[2 * i] & 1) f[k / 8] |= static_cast<std::uint8_t>(0x80 >> (k % 8));
  }
  return f;
}

class RenderDecode : public ::testing::Test {
 protected:
  void SetUp() override {
    // 2.4 s of noise: 48 full buffers and a short one of 1000 sample frames.
    in = NoiseSamples(48 * Buf + 1000);
    ASSERT_TRUE(WriteSound(dir / "in.wav", in));
    // Cues whose commands are plain: REL gives M + mask, SNAP S + mask.
    WriteShow(dir / "show.lmr", {Cue(CueType::Rel, 0x0001, 0, 0, 2), Cue(CueType::Snap, 0x0003, 0, 0, 10),
                                 Cue(CueType::Rel, 0x0004, 0, 0, 10), Cue(CueType::Snap, 0x0001, 0, 0, 30)});
  }

  // What Play at cue n should put into every buffer. The start sequence
  // (all trays 0, nothing lit: the model before cue n of this show) goes in
  // first; a cue leaves in the first buffer after the previous cue's whose
  // read position, just after the buffer, is at or past the cue's time.
  std::vector<std::array<std::uint8_t, 25>> Timeline(int n, std::int32_t startTime, std::size_t buffers) {
    struct Step {
      std::int32_t time;
      std::string command;
    };
    const std::vector<Step> cues = {{2, "M0001"}, {10, "S0003"}, {10, "M0005"}, {30, "S0002"}};
    // The model before cue n: relays and snaps of the cues before it.
    std::uint16_t relay = 0, snap = 0;
    for (int i = 0; i < n; ++i) {
      if (cues[i].command[0] == 'M')
        relay = static_cast<std::uint16_t>(std::stoi(cues[i].command.substr(1), nullptr, 16));
      else
        snap = static_cast<std::uint16_t>(std::stoi(cues[i].command.substr(1), nullptr, 16));
    }
    char text[16];
    SoftControllerState st{};
    for (int p = 0; p < 16; ++p) {
      std::snprintf(text, sizeof text, "O%X00", p);
      InterpretCommand(st, text);
    }
    InterpretCommand(st, "R0000");
    std::snprintf(text, sizeof text, "S%04X", snap);
    InterpretCommand(st, text);
    InterpretCommand(st, "LFFFF");
    std::snprintf(text, sizeof text, "M%04X", relay);
    InterpretCommand(st, text);
    InterpretCommand(st, "\\0000");
    std::vector<std::array<std::uint8_t, 25>> out;
    std::size_t next = static_cast<std::size_t>(n);
    for (std::size_t b = 0; b < buffers; ++b) {
      const std::int32_t stepAfter = startTime + static_cast<std::int32_t>(b) + 1;
      if (next < cues.size() && stepAfter >= cues[next].time) InterpretCommand(st, cues[next++].command);
      std::array<std::uint8_t, 25> f{};
      NextDataTrackFrame(st, f);
      out.push_back(f);
    }
    return out;
  }

  TempDir dir;
  std::vector<short> in;
};

TEST_F(RenderDecode, EveryFullBufferCarriesTheTimelinesFrameAndNothingElseChanges) {
  struct Case {
    int cue;
    std::int32_t startTime;  // the cue's Time
  };
  for (const Case& c : std::vector<Case>{{0, 2}, {2, 10}}) {
    const std::string out = dir / ("out" + std::to_string(c.cue) + ".wav");
    const auto r = Lmrtool(dir, {"render", dir / "show.lmr", dir / "in.wav", out, "--cue", std::to_string(c.cue)});
    ASSERT_EQ(r.status, 0) << r.err;
    SF_INFO info{};
    const std::vector<short> got = ReadSound(out, &info);
    ASSERT_EQ(info.samplerate, 44100);
    ASSERT_EQ(info.channels, 2);
    ASSERT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::size_t from = static_cast<std::size_t>(c.startTime) * Buf;  // 50 ms a step
    ASSERT_EQ(got.size(), in.size() - 2 * from) << "the sound from the cue's time to its end";
    const std::size_t full = got.size() / 2 / Buf;
    const auto expected = Timeline(c.cue, c.startTime, full);
    for (std::size_t b = 0; b < full; ++b) {
      ASSERT_EQ(FrameIn(got, b * Buf), expected[b]) << "cue " << c.cue << " buffer " << b;
    }
    for (std::size_t i = 0; i < got.size(); ++i) {
      const bool left = i % 2 == 0;
      const bool inFull = i / 2 < full * Buf;
      const short want = in[2 * from + i];
      ASSERT_EQ(left && inFull ? (got[i] & ~1) : got[i], left && inFull ? (want & ~1) : want) << "sample " << i;
    }
  }
}

TEST_F(RenderDecode, DecodeReadsTheRenderBackAndFindsAFlippedBit) {
  ASSERT_EQ(Lmrtool(dir, {"render", dir / "show.lmr", dir / "in.wav", dir / "out.flac"}).status, 0);
  SF_INFO info{};
  std::vector<short> got = ReadSound(dir / "out.flac", &info);
  ASSERT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);

  auto r = Lmrtool(dir, {"decode", dir / "out.flac"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> all;
  for (std::string l; std::getline(lines, l);) all.push_back(l);
  ASSERT_EQ(all.size(), 46u + 1) << r.out;  // 46 full buffers from 0.1 s, then the short one
  // The first five frames are the start sequence's (R, S, L, M, \), the
  // REL cue at 0.1 s follows.
  EXPECT_EQ(all[0].substr(0, 10), "00:00.00  ");
  EXPECT_NE(all[0].find("lamp state"), std::string::npos) << all[0];
  EXPECT_NE(all[5].find("symbols ok   checksum ok"), std::string::npos) << all[5];
  EXPECT_EQ(all[1].substr(0, 8), "00:00.05");
  EXPECT_NE(all.back().find("last buffer of 4000 bytes, no frame"), std::string::npos) << all.back();

  got[2 * (7 * Buf + 300)] ^= 1;  // one left sample of buffer 7
  ASSERT_TRUE(WriteSound(dir / "flipped.wav", got));
  r = Lmrtool(dir, {"decode", dir / "flipped.wav"});
  EXPECT_EQ(r.status, 1);
  std::istringstream again(r.out);
  std::vector<std::string> flipped;
  for (std::string l; std::getline(again, l);) flipped.push_back(l);
  ASSERT_EQ(flipped.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i == 7) {
      EXPECT_NE(flipped[i].find("BAD"), std::string::npos) << flipped[i];
    } else {
      EXPECT_EQ(flipped[i], all[i]);
    }
  }
}

TEST_F(RenderDecode, DecodeRawFindsTheBuffersInACaptureThatStartsAnywhere) {
  ASSERT_EQ(Lmrtool(dir, {"render", dir / "show.lmr", dir / "in.wav", dir / "out.wav"}).status, 0);
  const std::vector<short> got = ReadSound(dir / "out.wav");
  const auto reference = Lmrtool(dir, {"decode", dir / "out.wav"});
  std::vector<std::string> ref;
  std::istringstream rl(reference.out);
  for (std::string l; std::getline(rl, l);) ref.push_back(l.substr(10));  // without the time
  ref.pop_back();                                                         // the short buffer

  struct Case {
    std::size_t silenceFrames;  // a capture begins before the sound
    std::size_t cutSamples;     // ... or in the middle of it, even inside a sample frame
    std::size_t firstBuffer;    // the first whole buffer it holds
  };
  for (const Case& c : std::vector<Case>{{3000, 0, 0}, {0, 2 * 1234, 1}, {0, 2 * 2205 * 3 + 1, 4}}) {
    std::vector<std::uint8_t> raw(4 * c.silenceFrames, 0);
    for (std::size_t i = c.cutSamples; i < got.size(); ++i) {
      raw.push_back(static_cast<std::uint8_t>(got[i] & 0xFF));
      raw.push_back(static_cast<std::uint8_t>((got[i] >> 8) & 0xFF));
    }
    raw.resize(raw.size() + 4 * 20000, 0);  // and ends in silence
    testing::WriteAll(dir / "capture.raw", raw);
    const auto r = Lmrtool(dir, {"decode", dir / "capture.raw", "--raw"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines;
    std::istringstream ls(r.out);
    for (std::string l; std::getline(ls, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), ref.size() - c.firstBuffer + 1) << r.out;
    for (std::size_t b = 0; b + 1 < lines.size(); ++b) {
      EXPECT_EQ(lines[b].substr(10), ref[b + c.firstBuffer]) << "cut " << c.cutSamples << " line " << b;
    }
    EXPECT_NE(lines.back().find("end of the data track"), std::string::npos) << lines.back();
  }
}

TEST_F(RenderDecode, RefusedInputIsExitTwoWithNoOutputLeftBehind) {
  ASSERT_TRUE(WriteSound(dir / "mono.wav", std::vector<short>(44100, 5), 1));
  testing::WriteAll(dir / "noshow.lmr", {'x', 'y'});
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"render", dir / "show.lmr", dir / "mono.wav", dir / "out.wav"}, "16-bit PCM, mono, 44100 Hz"},
      {{"render", dir / "show.lmr", dir / "missing.wav", dir / "out.wav"}, "Error reading wave file"},
      {{"render", dir / "noshow.lmr", dir / "in.wav", dir / "out.wav"}, "is not a show file"},
      {{"render", dir / "show.lmr", dir / "in.wav", dir / "out.wav", "--cue", "9"}, "the show has 4 cues"},
      {{"render", dir / "show.lmr", dir / "in.wav"}, "usage"},
      {{"render", dir / "show.lmr", dir / "in.wav", dir / "nofolder/out.wav"}, "No sound: writing failed"},
  };
  for (const Case& c : cases) {
    const auto r = Lmrtool(dir, c.args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
  }
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    files += e.path().extension() != ".out" && e.path().extension() != ".err";
  EXPECT_EQ(files, 4u) << "in.wav, show.lmr, mono.wav, noshow.lmr: no temporaries";
}

}  // namespace
}  // namespace lumora
