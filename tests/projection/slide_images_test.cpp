// Slide images read through Qt's image plugins, fitted into the 3:2 area,
// the card of a slot without an image, and the cache that prepares slides
// ahead and lets go of the ones no longer on screen.
#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "projection/png_file.h"
#include "projection/slide_images.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

// The application lives in main (below), so that it goes before Qt's own
// statics at exit; a test needs nothing more than that it exists.
void EnsureApp() { ASSERT_NE(QCoreApplication::instance(), nullptr); }

std::array<std::uint16_t, 3> LinearAt(const LinearImage& img, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.Width) + static_cast<std::size_t>(x)) * 3;
  return {img.Rgb[i], img.Rgb[i + 1], img.Rgb[i + 2]};
}

class SlideImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    dir_ = fs::temp_directory_path() / ("lumora-images-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "A");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Solid(const std::string& name, int w, int h, QColor colour) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(colour);
    const std::string path = (dir_ / "A" / name).string();
    EXPECT_TRUE(img.save(QString::fromStdString(path)));
    return path;
  }
  fs::path dir_;
};

TEST_F(SlideImagesTest, AnyFormatIsDecodedToLinearLight) {
  const struct {
    const char* name;
    int tolerance;  // in sRGB codes: JPEG is lossy
  } cases[] = {{"1.png", 0}, {"2.bmp", 0}, {"3.ppm", 0}, {"4.jpg", 3}};
  for (const auto& c : cases) {
    const std::string path = Solid(c.name, 30, 20, QColor(255, 128, 0));
    LinearImage img;
    std::string reason;
    ASSERT_TRUE(LoadSlideImage(path, 30, 20, img, reason)) << c.name << ": " << reason;
    const auto px = LinearAt(img, 15, 10);
    EXPECT_NEAR(EncodeSrgb(px[0]), 255, c.tolerance) << c.name;
    EXPECT_NEAR(EncodeSrgb(px[1]), 128, c.tolerance) << c.name;
    EXPECT_NEAR(EncodeSrgb(px[2]), 0, c.tolerance) << c.name;
    if (c.tolerance == 0) {
      EXPECT_EQ(px[1], DecodeSrgb(128)) << c.name;
    }
  }
}

TEST_F(SlideImagesTest, AnotherShapeIsFittedCentredOnBlack) {
  // An upright 20 x 30 slide in a 60 x 40 area is 27 x 40 in the middle.
  const std::string path = Solid("1.png", 20, 30, QColor(255, 255, 255));
  LinearImage img;
  std::string reason;
  ASSERT_TRUE(LoadSlideImage(path, 60, 40, img, reason)) << reason;
  ASSERT_EQ(img.Width, 60);
  ASSERT_EQ(img.Height, 40);
  EXPECT_EQ(LinearAt(img, 30, 0)[0], 65535);
  EXPECT_EQ(LinearAt(img, 30, 39)[0], 65535);
  EXPECT_EQ(LinearAt(img, 17, 20)[0], 65535);
  EXPECT_EQ(LinearAt(img, 42, 20)[0], 65535);
  EXPECT_EQ(LinearAt(img, 15, 20)[0], 0);
  EXPECT_EQ(LinearAt(img, 45, 20)[0], 0);
}

TEST_F(SlideImagesTest, ALargeScanIsShrunkToTheArea) {
  const std::string path = Solid("1.png", 1500, 1000, QColor(0, 0, 255));
  LinearImage img;
  std::string reason;
  ASSERT_TRUE(LoadSlideImage(path, 90, 60, img, reason)) << reason;
  EXPECT_EQ(img.Rgb.size(), 90u * 60u * 3u);
  EXPECT_EQ(LinearAt(img, 0, 0), (std::array<std::uint16_t, 3>{0, 0, 65535}));
}

TEST_F(SlideImagesTest, ADamagedFileSaysWhy) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"1.png", std::string("\x89PNG\r\n\x1a\n", 8) + "broken"},
      {"2.jpg", "not a picture at all"},
      {"3.png", ""},
  };
  for (const auto& c : cases) {
    const std::string path = (dir_ / "A" / c.name).string();
    std::ofstream(path, std::ios::binary) << c.bytes;
    LinearImage img;
    std::string reason;
    EXPECT_FALSE(LoadSlideImage(path, 30, 20, img, reason)) << c.name;
    EXPECT_FALSE(reason.empty()) << c.name;
  }
}

// The share of pixels of a card that are not its background.
double MarkedShare(const QImage& card) {
  const QRgb background = card.pixel(card.width() / 2, 1);
  int marked = 0;
  for (int y = 0; y < card.height(); ++y) {
    for (int x = 0; x < card.width(); ++x) marked += card.pixel(x, y) != background;
  }
  return static_cast<double>(marked) / (card.width() * card.height());
}

TEST(SlideCard, ShowsTheLetterAndTheSlot) {
  EnsureApp();
  const QImage a1 = DrawSlideCard(0, 1, 150, 100);
  const QImage a12 = DrawSlideCard(0, 12, 150, 100);
  const QImage p12 = DrawSlideCard(15, 12, 150, 100);
  ASSERT_EQ(a1.size(), QSize(150, 100));
  EXPECT_GT(MarkedShare(a1), 0.03);  // text and border are drawn
  EXPECT_NE(a1, a12);                // the slot number differs
  EXPECT_NE(a12, p12);               // the letter differs
  EXPECT_GT(MarkedShare(a12), MarkedShare(a1));  // two digits cover more than one
}

TEST_F(SlideImagesTest, TheCacheUsesCardsForMissingAndDamagedSlides) {
  Solid("1.png", 30, 20, QColor(255, 0, 0));
  std::ofstream(dir_ / "A" / "2.png") << "damaged";
  std::vector<std::pair<std::string, std::string>> complaints;
  std::mutex m;
  SlideCache cache(SlideIndex(dir_.string()), [&](const std::string& file, const std::string& reason) {
    std::lock_guard lock(m);
    complaints.emplace_back(file, reason);
  });
  EXPECT_EQ(LinearAt(cache.Slide(0, 1, 30, 20), 15, 10), (std::array<std::uint16_t, 3>{65535, 0, 0}));
  const LinearImage card = LinearFromImage(DrawSlideCard(0, 2, 30, 20), 30, 20);
  EXPECT_EQ(cache.Slide(0, 2, 30, 20).Rgb, card.Rgb);
  EXPECT_EQ(cache.Slide(0, 3, 30, 20).Rgb, LinearFromImage(DrawSlideCard(0, 3, 30, 20), 30, 20).Rgb);
  cache.FrameDone();
  // The damaged file is named once, however often its slot is shown.
  cache.Slide(0, 2, 30, 20);
  cache.FrameDone();
  cache.FrameDone();
  cache.Slide(0, 2, 30, 20);
  ASSERT_EQ(complaints.size(), 1u);
  EXPECT_EQ(complaints[0].first, (dir_ / "A" / "2.png").string());
  EXPECT_FALSE(complaints[0].second.empty());
}

TEST_F(SlideImagesTest, TheCacheHoldsOnlyWhatTheLastPictureUsedOrAskedAheadFor) {
  for (int s = 1; s <= 5; ++s) Solid(std::to_string(s) + ".png", 30, 20, QColor(0, 50 * s, 0));
  SlideCache cache(SlideIndex(dir_.string()), {});
  cache.Slide(0, 1, 30, 20);
  cache.Prepare(0, 2, 30, 20, false);
  cache.FrameDone();
  EXPECT_EQ(cache.HeldCount(), 2u);
  // The next picture shows the slide prepared ahead, asks for the one after.
  EXPECT_EQ(LinearAt(cache.Slide(0, 2, 30, 20), 0, 0)[1], DecodeSrgb(100));
  cache.Prepare(0, 3, 30, 20, false);
  cache.FrameDone();
  cache.Slide(0, 2, 30, 20);
  cache.Prepare(0, 3, 30, 20, false);
  cache.FrameDone();
  cache.WaitPrepared();
  EXPECT_EQ(cache.HeldCount(), 2u);  // slide 1 is gone
  // Another size of the same slide is another entry.
  cache.Slide(0, 2, 60, 40);
  cache.FrameDone();
  cache.Slide(0, 2, 60, 40);
  cache.FrameDone();
  EXPECT_EQ(cache.HeldCount(), 1u);
}

TEST_F(SlideImagesTest, AStillPreparesOnlyWhatItShows) {
  Solid("1.png", 30, 20, QColor(0, 0, 255));
  Solid("2.png", 30, 20, QColor(0, 255, 0));
  SlideCache cache(SlideIndex(dir_.string()), {}, /*look_ahead=*/false);
  cache.Prepare(0, 2, 30, 20, false);
  cache.WaitPrepared();
  EXPECT_EQ(cache.HeldCount(), 0u);
  cache.Prepare(0, 1, 30, 20, true);
  cache.WaitPrepared();
  EXPECT_EQ(cache.HeldCount(), 1u);
  EXPECT_EQ(LinearAt(cache.Slide(0, 1, 30, 20), 0, 0)[2], 65535);
}

TEST(StoredPng, ReadsBackExactlyThroughQt) {
  // Small, one row, and large enough for several stored blocks.
  for (auto [w, h] : {std::pair{3, 2}, std::pair{17, 1}, std::pair{300, 200}}) {
    RgbFrame frame;
    frame.Width = w;
    frame.Height = h;
    for (int i = 0; i < w * h * 3; ++i) frame.Rgb.push_back(static_cast<std::uint8_t>(i * 7 + i / 5));
    const std::vector<std::uint8_t> png = StoredPng(frame);
    QImage img;
    ASSERT_TRUE(img.loadFromData(png.data(), static_cast<int>(png.size()), "PNG")) << w << "x" << h;
    ASSERT_EQ(img.size(), QSize(w, h));
    img = img.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
      EXPECT_EQ(std::memcmp(img.constScanLine(y), frame.Rgb.data() + y * w * 3, static_cast<std::size_t>(w) * 3), 0)
          << w << "x" << h << " row " << y;
    }
  }
}

}  // namespace
}  // namespace lumora

// Cards draw text and windows need a screen: a GUI application on the
// offscreen platform unless one is chosen.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
