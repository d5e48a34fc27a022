// The preview's moves on the line, in the mirror and in the model.
#include <gtest/gtest.h>

#include "controller/preview.h"
#include "tests/controller/recording_transport.h"
#include "tests/controller/test_clock.h"

namespace lumora {
namespace {

// The base class brings link and transport and is built before the members, so ctx can be made
// from link. model and clock stand before ctx for the same reason, and ctx before session.
class Preview : public ::testing::Test, protected test::RecordedLink {
 protected:
  ProjectorModel model;
  test::TestClock clock;
  PreviewContext ctx{link, model, clock};
  PreviewSession session{ctx};
};

TEST_F(Preview, OpeningOnCWithAAndCLitLeavesOnlyC) {
  // Bit 0 is A and bit 2 is C, so 0x0005 has both lit and 0x0004 is C alone.
  link.Mirror.LampMask = 0x0005;
  model.LampMask = 0x0005;
  session.Open(2);
  ASSERT_EQ(transport.writes.size(), 2u);
  EXPECT_EQ(transport.writes[0], test::Frame("HFFFE6"));
  EXPECT_EQ(transport.writes[1], test::Frame("HFFFF1"));
  EXPECT_EQ(link.Mirror.LampMask, 0x0004);
  EXPECT_EQ(model.LampMask, 0x0004) << "the model follows";
}

TEST_F(Preview, SliderRatesAndOnlyTheChosenLit) {
  for (int p : {0, 7, 15}) {
    for (int seconds : {0, 5, 10}) {
      // 0x1234 lights projectors 2, 4, 5, 9 and 12 and none of the three chosen, so a choice has
      // to light one lamp and darken five.
      link.Mirror.LampMask = 0x1234;
      session.ChooseProjector(p, seconds);
      EXPECT_EQ(link.Mirror.LampMask, 1u << p) << p << " " << seconds;
    }
  }
}

TEST_F(Preview, PlusMinusWrapAndTheLastCell) {
  session.Open(3);
  struct Step {
    int start;
    bool plus;
    int end;
  } steps[] = {{80, true, 0}, {0, false, 80}, {40, true, 41}, {41, false, 40}};
  for (const Step& s : steps) {
    // Only the mirror gets the start slide, so Plus and Minus have to count from there; the model
    // is then checked for the same end. The slides form a ring from 0 to 80.
    link.Mirror.SlideNumber[3] = static_cast<std::uint8_t>(s.start);
    transport.writes.clear();
    s.plus ? session.Plus() : session.Minus();
    EXPECT_EQ(session.Slide(), s.end) << s.start;
    ASSERT_EQ(transport.writes.size(), 1u);
    EXPECT_EQ(transport.writes[0], test::Frame("P3" + Hex(static_cast<unsigned>(s.end), 2)));
    EXPECT_EQ(model.SlideNumber[3], s.end);
  }
  transport.writes.clear();
  // 8 * 9 + 8 is 80, the last slide, which goes out in hex as 50.
  session.ChooseCell(8, 8);
  EXPECT_EQ(transport.writes.at(0), test::Frame("P350"));
  EXPECT_EQ(session.CellColumn(), 8);
  EXPECT_EQ(session.CellRow(), 8);
  EXPECT_EQ(PreviewLabelText(3, 80), "D 80");
  EXPECT_EQ(PreviewLabelText(0, 0), "A 00");
}

TEST_F(Preview, InactiveProjectorsMoveMirrorAndModelOnly) {
  link.ProjectorsActive = false;
  link.Mirror.LampMask = 0x00FF;
  session.Open(9);
  session.Plus();
  EXPECT_TRUE(transport.writes.empty());
  EXPECT_EQ(link.Mirror.LampMask, 1u << 9);
  EXPECT_EQ(link.Mirror.SlideNumber[9], 1);
  EXPECT_EQ(model.SlideNumber[9], 1);
}

TEST(PreviewTextsTest, ThreeLanguages) {
  EXPECT_STREQ(PreviewTextsFor(UiLanguage::German).OkCaption, "Ok");
  EXPECT_STREQ(PreviewTextsFor(UiLanguage::Dutch).OkCaption, "Einde");
  EXPECT_STREQ(PreviewTextsFor(UiLanguage::English).GridHint, "Select Slide Nr.");
}

}  // namespace
}  // namespace lumora
