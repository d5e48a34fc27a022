// lmrtool frame and lmrtool video run as programs on small shows with
// slides of one colour each; the pictures are read back (PNG through Qt,
// the video through FFmpeg's decoders) and checked against the light the
// lamps give at that moment.
#include <QImage>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/controller/cue_builder.h"
#include "tests/playback/wave_fixture.h"
#include "tests/projection/video_reader.h"
#include "tests/show/temp_dir.h"
#include "tests/support/run_tool.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::DecodeVideo;
using testing::Names;
using testing::NoiseSamples;
using testing::WriteSound;
using testing::RunProgram;
using testing::TempDir;
using testing::ToolResult;
using testing::WriteShow;
using test::Cue;

using Rgb = std::array<int, 3>;
// Each projector is one bit, so A | B is 0x0003 and a single cue can address both.
constexpr std::uint16_t A = 0x0001, B = 0x0002;

// Show time counts in twentieths of a second: At(3) is 60. The cast cuts off any remainder, so use
// moments that fall on a 0.05 s step.
constexpr std::int32_t At(double seconds) { return static_cast<std::int32_t>(seconds * 20); }

// A solid image in the plainest format Qt reads.
void WritePpm(const std::string& path, int w, int h, Rgb colour) {
  // An output stream does not create folders, so without this step the slide file would silently
  // not be written.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  // P6 is the binary form: after the 255 comes a single newline, then three raw bytes a pixel. A
  // 30x20 slide has 1800 bytes of pixels after its header.
  out << "P6\n" << w << " " << h << "\n255\n";
  for (int i = 0; i < w * h; ++i) {
    for (int c : colour) out.put(static_cast<char>(c));
  }
}

Rgb PixelOf(const QImage& img, int x, int y) {
  const QRgb p = img.pixel(x, y);
  return {qRed(p), qGreen(p), qBlue(p)};
}

// The frame is packed RGB, rows from the top without padding, so width must be that of the decoded
// frame. In a frame 60 wide, pixel (30, 20) starts at byte (20 * 60 + 30) * 3 = 3690.
Rgb PixelOf(const std::vector<std::uint8_t>& rgb, int width, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

// Each test gets its own folder with one short show and three solid slides, runs the real program
// on it and reads the result back. The expected colours below all follow from this timeline: dark
// until 1 s, red until 3 s, an even mix at 4 s, blue from 5 s. A change to a cue or slide here
// therefore moves the numbers in nearly all the tests.
class PictureToolTest : public ::testing::Test {
 protected:
  // TRAY A+B to 1, A on at once at 1 s, DISS A+B over 2 s at 3 s; A's slide
  // 1 red, B's blue, A's slide 2 green (shown dark: A is off after the DISS).
  void SetUp() override {
    // The slide folder is found by the show's name: show.LMR goes with show.slides beside it, and
    // most tests pass no --slides.
    show_ = dir_ / "show.LMR";
    WriteShow(show_, {Cue(CueType::Tray, A | B, 1, 0, At(0)), Cue(CueType::Altn, A, 0, 0, At(1)),
                      Cue(CueType::Diss, A | B, 4, 0, At(3))});
    WritePpm(dir_ / "show.slides/A/1.ppm", 30, 20, {255, 0, 0});
    // The folder is in lower case and the number has leading zeros, unlike A/1.ppm, so the blue
    // expected later also shows that such names are found.
    WritePpm(dir_ / "show.slides/b/001.ppm", 30, 20, {0, 0, 255});
    WritePpm(dir_ / "show.slides/A/02.ppm", 30, 20, {0, 255, 0});
  }
  // LC_ALL=C keeps the messages in English whatever the user's locale, since tests search stderr
  // for their words. The run leaves tool.out and tool.err in the test folder.
  ToolResult Tool(std::vector<std::string> args) {
    return RunProgram(LMRTOOL_PATH, args, dir_.path(), std::chrono::seconds(120), {{"LC_ALL", "C"}});
  }
  TempDir dir_;
  std::string show_;
};

TEST_F(PictureToolTest, FrameGivesTheLightOfTheMoment) {
  // The middle value is sRGB: half of full linear light encodes to about 0.735, and 0.735 * 255
  // rounds to 188, not 128. The times are given both as plain seconds and as minutes and seconds.
  const struct {
    const char* at;
    Rgb centre;
  } cases[] = {
      {"0.5", {0, 0, 0}},      // lamps dark
      {"2", {255, 0, 0}},      // A on
      {"0:04.00", {188, 0, 188}},  // mid-dissolve: half of each in linear light
      {"5.5", {0, 0, 255}},    // B alone; A dark on its next slide
  };
  for (const auto& c : cases) {
    const std::string out = dir_ / "out.png";
    const ToolResult r = Tool({"frame", show_, "--at", c.at, out, "--size", "60x40"});
    // All cases write the same out.png, so the status must be checked before the picture is read,
    // or a failed run could be judged by the picture of the case before it.
    ASSERT_EQ(r.status, 0) << c.at << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.at;
    const QImage img(QString::fromStdString(out));
    ASSERT_EQ(img.size(), QSize(60, 40)) << c.at;
    EXPECT_EQ(PixelOf(img, 30, 20), c.centre) << c.at;
    // 60x40 has the slides' own 3:2 shape, so the picture reaches the corners and no black bars
    // are expected.
    EXPECT_EQ(PixelOf(img, 1, 1), c.centre) << c.at;
  }
}

TEST_F(PictureToolTest, FrameHasTheDefaultSizeAndFitsTheScreenInIt) {
  const std::string out = dir_ / "out.png";
  const ToolResult r = Tool({"frame", show_, "--at", "2", out});
  ASSERT_EQ(r.status, 0) << r.err;
  const QImage img(QString::fromStdString(out));
  ASSERT_EQ(img.size(), QSize(1280, 720));
  // The 3:2 area of a 16:9 picture: 1080 wide, centred.
  EXPECT_EQ(PixelOf(img, 99, 360), (Rgb{0, 0, 0}));
  // 720 * 3 / 2 = 1080 columns leave (1280 - 1080) / 2 = 100 on each side, so the picture fills
  // columns 100 to 1179. Testing both sides of each edge catches a shift by a single pixel.
  EXPECT_EQ(PixelOf(img, 100, 360), (Rgb{255, 0, 0}));
  EXPECT_EQ(PixelOf(img, 1179, 360), (Rgb{255, 0, 0}));
  EXPECT_EQ(PixelOf(img, 1180, 360), (Rgb{0, 0, 0}));
}

TEST_F(PictureToolTest, ALayoutFilePlacesTheScreens) {
  const std::string layout = dir_ / "two.ini";
  // The unnamed stream is destroyed at the end of the statement, which writes the file out before
  // the tool starts. A named stream would have to be closed first.
  std::ofstream(layout) << "[Screen1]\nProjectors=A\nLeft=0\nTop=0\nWidth=0.5\nHeight=1\n"
                           "[Screen2]\nProjectors=B\nLeft=0.5\nTop=0\nWidth=0.5\nHeight=1\n";
  const std::string out = dir_ / "out.png";
  // A width of 120 gives each screen a 60x40 half, with centres at x = 30 and x = 90. At 4 s both
  // lamps are at half, but on separate screens their light does not add up to purple.
  const ToolResult r = Tool({"frame", show_, "--at", "4", out, "--size", "120x40", "--layout", layout});
  ASSERT_EQ(r.status, 0) << r.err;
  const QImage img(QString::fromStdString(out));
  EXPECT_EQ(PixelOf(img, 30, 20), (Rgb{188, 0, 0}));  // A alone, at half
  EXPECT_EQ(PixelOf(img, 90, 20), (Rgb{0, 0, 188}));  // B alone, at half
}

TEST_F(PictureToolTest, AMissingOrDamagedSlideShowsItsCardAndTheToolGoesOn) {
  fs::remove(dir_ / "show.slides/A/1.ppm");
  // Opening the file empties it. The new header promises 1800 bytes of pixels and only five
  // follow, so the image is damaged rather than missing; only the damaged one is to be named on
  // stderr.
  std::ofstream(dir_ / "show.slides/b/001.ppm") << "P6\n30 20\n255\nshort";
  const std::string out = dir_ / "out.png";
  const ToolResult r = Tool({"frame", show_, "--at", "4", out, "--size", "60x40"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(dir_ / "show.slides/b/001.ppm"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("cannot be read"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("A/1.ppm"), std::string::npos) << "a missing image is no complaint: " << r.err;
  // Both cards at half light: the card's background, not the slides' colours.
  const QImage img(QString::fromStdString(out));
  const Rgb corner = PixelOf(img, 0, 0);
  // Two colours are ruled out: the mix of the real slides, and the black that would appear if no
  // card were drawn.
  EXPECT_NE(corner, (Rgb{188, 0, 188}));
  EXPECT_NE(corner, (Rgb{0, 0, 0}));
}

TEST_F(PictureToolTest, WithoutASlideFolderEverySlideIsACard) {
  fs::remove_all(dir_ / "show.slides");
  const std::string out = dir_ / "out.png";
  const ToolResult r = Tool({"frame", show_, "--at", "2", out, "--size", "60x40"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The missing folder is worth a message but not a failure, so the status above is still 0.
  EXPECT_NE(r.err.find("no slide folder"), std::string::npos) << r.err;
  const QImage img(QString::fromStdString(out));
  EXPECT_NE(PixelOf(img, 0, 0), (Rgb{0, 0, 0}));
}

TEST_F(PictureToolTest, TheShowsIniChoosesTheSlideFolder) {
  // After the renaming no folder has the default name, so red can come only from the folder that
  // the ini names.
  fs::rename(dir_ / "show.slides", dir_ / "scans");
  std::ofstream(dir_ / "show.slides.ini") << "[Slides]\nFolder=scans\n";
  const std::string out = dir_ / "out.png";
  const ToolResult r = Tool({"frame", show_, "--at", "2", out, "--size", "60x40"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(PixelOf(QImage(QString::fromStdString(out)), 30, 20), (Rgb{255, 0, 0}));
}

// The show's slide choice file may name its screens too: A alone on the
// left half, B on the right; --layout still goes first, and a named file
// that is no layout is bad input.
TEST_F(PictureToolTest, TheShowsIniChoosesTheScreens) {
  std::ofstream(dir_ / "sides.ini") << "[Screen1]\nProjectors=A\nLeft=0\nTop=0\nWidth=0.5\nHeight=1\n"
                                       "[Screen2]\nProjectors=B\nLeft=0.5\nTop=0\nWidth=0.5\nHeight=1\n";
  std::ofstream(dir_ / "show.slides.ini") << "[Slides]\nLayout=sides.ini\n";
  const std::string out = dir_ / "out.png";
  ASSERT_EQ(Tool({"frame", show_, "--at", "2", out, "--size", "60x40"}).status, 0);
  QImage img(QString::fromStdString(out));
  EXPECT_EQ(PixelOf(img, 15, 20), (Rgb{255, 0, 0})) << "A on the left";
  // Column 30 is the first of the right half, which belongs to B. Red here would mean that A's
  // picture runs over its screen's edge.
  EXPECT_EQ(PixelOf(img, 30, 20), (Rgb{0, 0, 0})) << "nothing between the two screens' pictures";
  EXPECT_EQ(PixelOf(img, 45, 20), (Rgb{0, 0, 0})) << "B is dark at 2 s";

  std::ofstream(dir_ / "pairs.ini") << "[Screen1]\nProjectors=AB\nLeft=0\nTop=0\nWidth=1\nHeight=1\n";
  // The ini still names sides.ini at this point. In pairs.ini both projectors share the whole
  // picture, so the same pixel (30, 20) turns from black to red only if the option wins.
  ASSERT_EQ(Tool({"frame", show_, "--at", "2", out, "--size", "60x40", "--layout", dir_ / "pairs.ini"}).status, 0);
  img.load(QString::fromStdString(out));
  EXPECT_EQ(PixelOf(img, 30, 20), (Rgb{255, 0, 0})) << "--layout goes before the ini";

  std::ofstream(dir_ / "show.slides.ini") << "[Slides]\nLayout=nothing.ini\n";
  const ToolResult r = Tool({"frame", show_, "--at", "2", out, "--size", "60x40"});
  // A layout named in the ini but not readable stops the run; the tool does not fall back to the
  // default screens. The message names the ini, where the user has to correct the entry.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("show.slides.ini: cannot read"), std::string::npos) << r.err;
}

TEST_F(PictureToolTest, BadInputLeavesNoOutput) {
  std::ofstream(dir_ / "notashow.LMR") << "hello";
  std::ofstream(dir_ / "bad.ini") << "[Screen1]\nProjectors=Z\n";
  const std::string out = dir_ / "out.png";
  // This path is not created. It stands in for a missing show, slide folder, layout and sound
  // file, and for an output folder that does not exist.
  const std::string nothing = dir_ / "nothing";
  const std::vector<std::vector<std::string>> cases = {
      {"frame", show_, out},
      {"frame", show_, "--at", "1:75", out},
      {"frame", show_, "--at", "soon", out},
      {"frame", show_, "--at", "2", out, "--size", "15x10"},
      {"frame", show_, "--at", "2", out, "--size", "61x40"},
      {"frame", show_, "--at", "2", out, "--size", "big"},
      {"frame", show_, "--at", "2", out, "--fast"},
      {"frame", nothing, "--at", "2", out},
      {"frame", dir_ / "notashow.LMR", "--at", "2", out},
      {"frame", show_, "--at", "2", out, "--slides", nothing},
      {"frame", show_, "--at", "2", out, "--layout", nothing},
      {"frame", show_, "--at", "2", out, "--layout", dir_ / "bad.ini"},
      {"video", show_, dir_ / "out.mkv", "--fps", "0"},
      {"video", show_, dir_ / "out.mkv", "--from", "5", "--to", "4"},
      {"video", show_, dir_ / "out.mkv", "--audio", nothing},
      {"video", show_, dir_ / "out.mkv", "--audio", dir_ / "notashow.LMR"},
      {"video", show_, dir_ / "out.mkv", "--slides", nothing},
      {"video", show_, nothing + "/out.mkv"},
      {"video", show_},
  };
  // The folder is listed before the first run, and each run must leave the same names. This
  // catches a left-over temporary file under another name as well as the output itself.
  const std::vector<std::string> before = Names(dir_.path());
  for (const auto& args : cases) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    const ToolResult r = Tool(args);
    EXPECT_EQ(r.status, 2) << line << "\n" << r.err;
    EXPECT_NE(r.err.find("lmrtool " + args[0] + ": "), std::string::npos) << line << "\n" << r.err;
    std::vector<std::string> after = Names(dir_.path());
    // The test's own capture files appear with the first run, so they are taken out of both lists
    // before comparing.
    std::erase_if(after, [](const std::string& n) { return n == "tool.out" || n == "tool.err"; });
    std::vector<std::string> expected = before;
    std::erase_if(expected, [](const std::string& n) { return n == "tool.out" || n == "tool.err"; });
    EXPECT_EQ(after, expected) << line;
  }
}

TEST_F(PictureToolTest, LosslessVideoHoldsTheFramesAndTheSoundExactly) {
  // Five seconds reach past the end of the video at 4.5 s. The comparison at the end reads up to
  // 132300 + 273816 values from this sound, so it must not be made shorter without checking that
  // sum.
  const std::vector<short> sound = NoiseSamples(44100 * 5);
  const std::string wav = dir_ / "sound.wav";
  ASSERT_TRUE(WriteSound(wav, sound));
  const std::string out = dir_ / "show.mkv";
  // A stale temporary of a process that is gone is cleared away.
  const std::string stale = dir_ / ".show.mkv.999999999.0.tmp";
  // Linux process numbers stop far below 999999999, so this name cannot belong to a running
  // process, whose temporary file would have to stay.
  std::ofstream(stale) << "left by a killed run";
  const ToolResult r = Tool({"video", show_, out, "--size", "60x40", "--fps", "10", "--from", "1.5", "--to", "4.5",
                             "--audio", wav});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(stale));
  const auto video = DecodeVideo(out);
  ASSERT_TRUE(video.ok) << video.error;
  EXPECT_NE(video.container.find("matroska"), std::string::npos);
  EXPECT_EQ(video.video_codec, "ffv1");
  EXPECT_EQ(video.audio_codec, "flac");
  EXPECT_EQ(video.width, 60);
  EXPECT_EQ(video.height, 40);
  ASSERT_EQ(video.frames.size(), 30u);  // 3 s at 10 a second
  // Each frame is the picture lmrtool frame draws for its moment, exactly.
  for (std::size_t k : {0u, 15u, 25u, 29u}) {
    const double t = 1.5 + k / 10.0;
    const std::string png = dir_ / "check.png";
    ASSERT_EQ(Tool({"frame", show_, "--at", std::to_string(t), png, "--size", "60x40"}).status, 0);
    const QImage img(QString::fromStdString(png));
    for (auto [x, y] : {std::pair{30, 20}, std::pair{0, 0}}) {
      EXPECT_EQ(PixelOf(video.frames[k], 60, x, y), PixelOf(img, x, y)) << "frame " << k;
    }
  }
  EXPECT_EQ(PixelOf(video.frames[0], 60, 30, 20), (Rgb{255, 0, 0}));
  EXPECT_EQ(PixelOf(video.frames[25], 60, 30, 20), (Rgb{188, 0, 188}));  // 4.0 s
  // The sound from the first frame's show time on, bit for bit, as long as
  // the pictures.
  ASSERT_EQ(video.channels, 2);
  ASSERT_EQ(video.rate, 44100);
  ASSERT_GE(video.samples.size(), 44100u * 3 * 2);
  // Samples of the two channels alternate, so 1.5 s is 66150 pairs, or index 132300. It is even,
  // which keeps left and right in step.
  const std::size_t first = static_cast<std::size_t>(1.5 * 44100) * 2;
  // Three seconds are 264600 values; the sound may run over by at most 4608 pairs, and those too
  // must match the source.
  EXPECT_LE(video.samples.size(), 44100u * 3 * 2 + 4608 * 2);
  EXPECT_TRUE(std::equal(video.samples.begin(), video.samples.end(), sound.begin() + static_cast<long>(first)));
}

TEST_F(PictureToolTest, Mp4HoldsH264AndAacUntilThreeSecondsAfterTheLastCue) {
  const std::string wav = dir_ / "sound.wav";
  // Eight seconds of sound against six of pictures: the check at the end shows that the sound is
  // cut to the length of the video.
  ASSERT_TRUE(WriteSound(wav, NoiseSamples(44100 * 8)));
  const std::string out = dir_ / "show.mp4";
  const ToolResult r = Tool({"video", show_, out, "--size", "64x48", "--fps", "5", "--audio", wav});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto video = DecodeVideo(out);
  ASSERT_TRUE(video.ok) << video.error;
  EXPECT_NE(video.container.find("mp4"), std::string::npos);
  EXPECT_EQ(video.video_codec, "h264");
  EXPECT_EQ(video.audio_codec, "aac");
  EXPECT_NEAR(video.fps, 5.0, 1e-6);
  ASSERT_EQ(video.frames.size(), 30u);  // last cue at 3 s, plus 3 s, at 5 a second
  // Lossy, so near: dark, red, the dissolve's middle, blue.
  const struct {
    std::size_t frame;
    Rgb colour;
  } samples[] = {{2, {0, 0, 0}}, {10, {255, 0, 0}}, {20, {188, 0, 188}}, {29, {0, 0, 255}}};
  // At 5 frames a second, frames 2, 10, 20 and 29 lie at 0.4, 2, 4 and 5.8 s. The centre pixel
  // keeps clear of edges, where lossy coding blurs colours; a tolerance of 12 accepts 176 to 200
  // for 188.
  for (const auto& s : samples) {
    const Rgb got = PixelOf(video.frames[s.frame], 64, 32, 24);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], s.colour[c], 12) << "frame " << s.frame << " channel " << c;
  }
  // AAC is coded in blocks of 1024 samples, so the length need not be exactly 6 s.
  EXPECT_NEAR(static_cast<double>(video.samples.size()) / 2 / 44100, 6.0, 0.1);
}

}  // namespace
}  // namespace lumora
