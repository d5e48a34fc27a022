// The screens of the picture (the default pairs and layout files) and the
// folder a show's slides are found in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "projection/screen_layout.h"
#include "projection/slide_folder.h"
#include "tests/controller/cue_builder.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using test::Cue;

// The result is one mask with the projector bits of the counted cues ORed together: TRAY gives
// 0x0004 and ESTB 0x8000, so 0x8004. The bits of REL (0x0010) and CTRL (0x0100) must stay out, or
// a layout built from this mask would gain screens for projectors that show nothing.
TEST(ProjectorsUsed, OnlyCuesThatMoveLampsOrTrays) {
  const std::vector<CueRecord> show = {Cue(CueType::Rel, 0x0010), Cue(CueType::Ctrl, 0x0100),
                                       Cue(CueType::Tray, 0x0004, 1), Cue(CueType::Estb, 0x8000)};
  EXPECT_EQ(ProjectorsUsed(show), 0x8004);
}

// One call of DefaultLayout and the screens it must return, in order. The aspect is width over
// height of the whole picture; each place is left, top, width and height as fractions of that
// picture.
struct DefaultCase {
  const char* name;
  std::uint16_t used;
  double aspect;
  std::vector<Screen> screens;
};

// A used bit brings in its whole pair, so 0x0011 gives 0x0003 and 0x0030. What counts as larger
// shows in the 3:2 area a cell can hold, taking the picture's height as 1. Four cells in one 16:9
// row are 0.44 wide and hold 0.44 x 0.30, while two rows of two hold 0.75 x 0.5. For three pairs
// at aspect 3 one row wins with 1 x 0.67 against 0.75 x 0.5; at 1.5 it loses with 0.5 x 0.33.
const DefaultCase DefaultCases[] = {
    {"nothing used gives A+B", 0, 16.0 / 9, {{0x0003, {0, 0, 1, 1}}}},
    {"one projector brings its pair", 0x0002, 16.0 / 9, {{0x0003, {0, 0, 1, 1}}}},
    {"unused pairs leave no gap", 0x0011, 16.0 / 9, {{0x0003, {0, 0, 0.5, 1}}, {0x0030, {0.5, 0, 0.5, 1}}}},
    // Four screens in 16:9 are larger in two rows than in one.
    {"four pairs in two rows",
     0x00ff,
     16.0 / 9,
     {{0x0003, {0, 0, 0.5, 0.5}}, {0x000c, {0.5, 0, 0.5, 0.5}}, {0x0030, {0, 0.5, 0.5, 0.5}}, {0x00c0, {0.5, 0.5, 0.5, 0.5}}}},
    // Three in a wide picture stay in one row.
    {"three pairs side by side",
     0x003f,
     3.0,
     {{0x0003, {0, 0, 1.0 / 3, 1}}, {0x000c, {1.0 / 3, 0, 1.0 / 3, 1}}, {0x0030, {2.0 / 3, 0, 1.0 / 3, 1}}}},
    // Three in 3:2: two above, the third centred below.
    {"a short last row is centred",
     0x003f,
     1.5,
     {{0x0003, {0, 0, 0.5, 0.5}}, {0x000c, {0.5, 0, 0.5, 0.5}}, {0x0030, {0.25, 0.5, 0.5, 0.5}}}},
};

TEST(DefaultLayout, PairsInTheLargestArrangement) {
  for (const DefaultCase& c : DefaultCases) {
    const ScreenLayout layout = DefaultLayout(c.used, c.aspect);
    // Stops the test on a wrong count, since the loop below indexes the layout by the expected
    // number of screens.
    ASSERT_EQ(layout.Screens.size(), c.screens.size()) << c.name;
    for (std::size_t i = 0; i < c.screens.size(); ++i) {
      EXPECT_EQ(layout.Screens[i].Projectors, c.screens[i].Projectors) << c.name << " screen " << i;
      // Places are compared with a tolerance because thirds have no exact binary value.
      EXPECT_NEAR(layout.Screens[i].Place.Left, c.screens[i].Place.Left, 1e-9) << c.name << " screen " << i;
      EXPECT_NEAR(layout.Screens[i].Place.Top, c.screens[i].Place.Top, 1e-9) << c.name << " screen " << i;
      EXPECT_NEAR(layout.Screens[i].Place.Width, c.screens[i].Place.Width, 1e-9) << c.name << " screen " << i;
      EXPECT_NEAR(layout.Screens[i].Place.Height, c.screens[i].Place.Height, 1e-9) << c.name << " screen " << i;
    }
  }
}

// Letters become bits from A = 0x0001 to P = 0x8000, whatever their case and with blanks around
// the commas ignored, so "A, b,C" is 0x0007.
TEST(ParseLayout, ScreensWithTheirProjectorsAndPlaces) {
  std::string error;
  const auto layout = ParseLayout(
      "[Screen1]\nProjectors=A, b,C\nLeft=0\nTop=0.25\nWidth=0.5\nHeight=0.5\n"
      "[Screen2]\nProjectors=P\nLeft=0.5\nTop=0\nWidth=0.5\nHeight=1\n"
      "[Screen4]\nProjectors=D\nLeft=0\nTop=0\nWidth=1\nHeight=1\n",
      error);
  ASSERT_TRUE(layout) << error;
  ASSERT_EQ(layout->Screens.size(), 2u);  // counting stops at the gap
  // Exact comparison works here because 0.25, 0.5 and 1 are exact in binary.
  EXPECT_EQ(layout->Screens[0], (Screen{0x0007, {0, 0.25, 0.5, 0.5}}));
  EXPECT_EQ(layout->Screens[1], (Screen{0x8000, {0.5, 0, 0.5, 1}}));
}

TEST(ParseLayout, RefusesWhatIsNoLayout) {
  // Each text breaks one rule, and only a fragment of the message is compared. A place can fail as
  // a whole though each number is a valid fraction: Left 0.6 + Width 0.5 ends at 1.1, beyond the
  // right edge. A width of 0 is refused with the same words.
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"", "no [Screen1]"},
      {"[Screen1]\nProjectors=AQ\nLeft=0\nTop=0\nWidth=1\nHeight=1\n", "'Q' is no projector letter"},
      {"[Screen1]\nProjectors=\nLeft=0\nTop=0\nWidth=1\nHeight=1\n", "names no projector"},
      {"[Screen1]\nProjectors=A\nTop=0\nWidth=1\nHeight=1\n", "has no Left"},
      {"[Screen1]\nProjectors=A\nLeft=half\nTop=0\nWidth=1\nHeight=1\n", "Left=half is no fraction"},
      {"[Screen1]\nProjectors=A\nLeft=0\nTop=0\nWidth=1.5\nHeight=1\n", "Width=1.5 is no fraction"},
      {"[Screen1]\nProjectors=A\nLeft=0.6\nTop=0\nWidth=0.5\nHeight=1\n", "does not lie inside"},
      {"[Screen1]\nProjectors=A\nLeft=0\nTop=0\nWidth=0\nHeight=1\n", "does not lie inside"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so a message from the case before cannot satisfy this one.
    std::string error;
    EXPECT_FALSE(ParseLayout(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << "for: " << c.text << "\ngot: " << error;
  }
}

TEST(FitCentred, KeepsTheShapeInTheMiddle) {
  const struct {
    PixelRect room;
    int w, h;
    PixelRect fit;
  } cases[] = {
      {{0, 0, 1920, 1080}, 3, 2, {150, 0, 1620, 1080}},  // 3:2 area of a 16:9 screen
      {{10, 20, 300, 300}, 3, 2, {10, 70, 300, 200}},
      {{0, 0, 300, 200}, 2, 3, {83, 0, 133, 200}},  // an upright slide in the 3:2 area
      {{0, 0, 300, 200}, 300, 200, {0, 0, 300, 200}},
      {{0, 0, 0, 200}, 3, 2, {0, 0, 0, 0}},
  };
  // In 1920 x 1080 the full height allows a width of 1080 x 3 / 2 = 1620, leaving 150 on each
  // side. Fractions are dropped: the upright slide is 133.3 wide, so 133, and starts at 83.5, so
  // 83. A room without width gives an all-zero rectangle.
  for (const auto& c : cases) EXPECT_EQ(FitCentred(c.room, c.w, c.h), c.fit) << c.w << ":" << c.h;
}

// The edges are rounded and the width is their difference. Thirds of 1000 have edges at 333 and
// 667, so the middle screen is 334 wide and the three add up to 1000; rounding each width alone
// would give 999 and leave a black column.
TEST(ToPixels, RoundsTheEdgesSoScreensMeet) {
  EXPECT_EQ(ToPixels({0, 0, 1.0 / 3, 1}, 1000, 600), (PixelRect{0, 0, 333, 600}));
  EXPECT_EQ(ToPixels({1.0 / 3, 0, 1.0 / 3, 1}, 1000, 600), (PixelRect{333, 0, 334, 600}));
  EXPECT_EQ(ToPixels({2.0 / 3, 0.5, 1.0 / 3, 0.5}, 1000, 600), (PixelRect{667, 300, 333, 300}));
}

class SlideFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time out of each other's folders.
    dir_ = fs::temp_directory_path() / ("lumora-slides-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The single byte is no image, so these tests hold only while the index goes by file names and
  // does not decode the files.
  void Touch(const fs::path& relative) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative) << "x";
  }
  fs::path dir_;
};

TEST_F(SlideFolderTest, ImagesAreNamedByTheirSlot) {
  Touch("show.slides/A/1.png");
  Touch("show.slides/A/02.jpg");
  Touch("show.slides/A/003.tif");
  Touch("show.slides/A/80.png");
  Touch("show.slides/A/81.png");      // beyond the tray
  Touch("show.slides/A/0.png");       // the empty slot has no image
  Touch("show.slides/A/4");           // no format to read
  Touch("show.slides/A/5a.png");      // not a number
  Touch("show.slides/A/.6.png");      // hidden
  Touch("show.slides/b/7.bmp");       // lower-case folder
  Touch("show.slides/Q/1.png");       // no such projector
  Touch("show.slides/C/sub/8.png");   // not in the projector's folder itself
  const SlideIndex index((dir_ / "show.slides").string());
  EXPECT_TRUE(index.FolderExists());
  const fs::path a = dir_ / "show.slides/A";
  // Projectors count from 0 for A, so 16 is one past P. An empty string means that the slot has no
  // image; a path that is found keeps the folder's spelling on disk, as with "b".
  const struct {
    int projector, slide;
    std::string file;
  } cases[] = {
      {0, 1, (a / "1.png").string()}, {0, 2, (a / "02.jpg").string()}, {0, 3, (a / "003.tif").string()},
      {0, 80, (a / "80.png").string()}, {0, 0, ""}, {0, 4, ""}, {0, 5, ""}, {0, 6, ""},
      {1, 7, (dir_ / "show.slides/b/7.bmp").string()}, {2, 8, ""}, {1, 1, ""}, {16, 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(index.ImageFile(c.projector, c.slide), c.file) << c.projector << "/" << c.slide;
}

// Both names read as slot 1, and "01.jpg" sorts first because '0' comes before '1'; the format
// plays no part.
TEST_F(SlideFolderTest, TwoNamesForOneSlotTakeTheFirstInNameOrder) {
  Touch("s/A/1.png");
  Touch("s/A/01.jpg");
  EXPECT_EQ(SlideIndex((dir_ / "s").string()).ImageFile(0, 1), (dir_ / "s/A/01.jpg").string());
}

TEST_F(SlideFolderTest, AMissingFolderHoldsNoImages) {
  const SlideIndex index((dir_ / "nothing.slides").string());
  EXPECT_FALSE(index.FolderExists());
  EXPECT_EQ(index.ImageFile(0, 1), "");
}

// A relative Folder is taken from the show's own directory, an absolute one as it stands, and an
// empty one falls back to the default name. Neither the show file nor scans/1994 is created here:
// the answer is a path, not a promise that it exists.
TEST_F(SlideFolderTest, TheFolderBesideTheShowOrTheOneItsIniChooses) {
  const std::string show = (dir_ / "Wedding.LMR").string();
  EXPECT_EQ(SlideChoiceFile(show), (dir_ / "Wedding.slides.ini").string());
  EXPECT_EQ(SlideFolderFor(show), (dir_ / "Wedding.slides").string());
  // Each of these writes replaces the whole ini and closes it at the end of the statement, so the
  // next call must read the new choice from disk rather than remember the last.
  std::ofstream(dir_ / "Wedding.slides.ini") << "[Slides]\nFolder=scans/1994\n";
  EXPECT_EQ(SlideFolderFor(show), (dir_ / "scans/1994").string());
  std::ofstream(dir_ / "Wedding.slides.ini") << "[Slides]\nFolder=/media/archive\n";
  EXPECT_EQ(SlideFolderFor(show), "/media/archive");
  std::ofstream(dir_ / "Wedding.slides.ini") << "[Slides]\nFolder=\n";
  EXPECT_EQ(SlideFolderFor(show), (dir_ / "Wedding.slides").string());
}

}  // namespace
}  // namespace lumora
