// The standard show generator: its cues for the default values and for
// four projectors, the slide count's limits and the slider labels.
#include <gtest/gtest.h>

#include <vector>

#include "editor/standard_show.h"
#include "show/show_time.h"

namespace lumora {
namespace {

// Runs the generator and its helpers on a bare CueTable, with no window, and compares the result
// cue by cue with a list of these expectations. A generated show opens with a Tray and an Altn
// cue, and the dissolves follow at a fixed spacing of wait plus fade. The remaining cases cover
// reading the slide count, the room in the table and the text beside the sliders.
struct Expected {
  CueType type;
  ShowTime time;
  std::uint16_t target;
  int param;
};

// The count is asserted first because the loop indexes the table by the expected list; a mismatch
// returns from this helper only, not from the calling test.
void ExpectShow(const CueTable& t, const std::vector<Expected>& cues) {
  ASSERT_EQ(t.CueCount(), cues.size());
  for (std::size_t i = 0; i < cues.size(); ++i) {
    EXPECT_EQ(t[i].type(), cues[i].type) << "cue " << i;
    EXPECT_EQ(t[i].Time, cues[i].time) << "cue " << i;
    EXPECT_EQ(t[i].Target, cues[i].target) << "cue " << i;
    EXPECT_EQ(t[i].Param, cues[i].param) << "cue " << i;
    EXPECT_EQ(t[i].Flags, 0) << "cue " << i;
  }
  EXPECT_TRUE(IsBlankRecord(t.EntryRow()));
  EXPECT_TRUE(t.Modified());
}

TEST(StandardShow, DefaultValuesGiveElevenCues) {
  CueTable t;
  GenerateStandardShow(t, StandardShowValues{});
  std::vector<Expected> cues = {{CueType::Tray, 20, 3, 1}, {CueType::Altn, 200, 1, 4}};
  // With start 200 and a spacing of 140 the first dissolve is at 340 and the ninth at 200 + 9 *
  // 140 = 1460; with the two opening cues that makes eleven.
  for (ShowTime time = 340; time <= 1460; time += 140) cues.push_back({CueType::Diss, time, 3, 4});
  ExpectShow(t, cues);
}

TEST(StandardShow, ProjectorsTakeTurns) {
  struct Case {
    int projectors;
    int count;
    std::uint16_t tray;
    std::vector<std::uint16_t> dissolves;
  };
  // Targets are bit masks. With four projectors the tray cue addresses 15, all four bits, and the
  // dissolves use neighbouring pairs: 3, 6, 12, then 9, which wraps from the last bit to the
  // first.
  const Case cases[] = {
      {4, 6, 15, {3, 6, 12, 9, 3}},
      {3, 5, 7, {3, 6, 5, 3}},
      {2, 4, 3, {3, 3, 3}},
  };
  for (const Case& c : cases) {
    StandardShowValues v;
    v.projectors = c.projectors;
    v.count = c.count;
    v.start = 100;
    v.wait = 60;
    v.fade = 0;
    CueTable t;
    GenerateStandardShow(t, v);
    std::vector<Expected> cues = {{CueType::Tray, 20, c.tray, 1}, {CueType::Altn, 100, 1, 0}};
    for (std::size_t k = 0; k < c.dissolves.size(); ++k) {
      cues.push_back({CueType::Diss, static_cast<ShowTime>(100 + (k + 1) * 60), c.dissolves[k], 0});
    }
    SCOPED_TRACE(c.projectors);
    ExpectShow(t, cues);
  }
}

TEST(StandardShow, SlideCountText) {
  struct Case {
    const char* text;
    int count;
  };
  // Numbers outside the range are limited to 3 or 500, but text that is no number, or too large
  // for an int, gives 10.
  const Case cases[] = {
      {" 10", 10}, {"2", 3},    {"abc", 10},         {"", 10}, {"7", 7}, {"  42", 42}, {"500", 500}, {"501", 500},
      {"-4", 3},   {"12x", 10}, {"99999999999", 10},
  };
  for (const Case& c : cases) EXPECT_EQ(SlideCountFromText(c.text), c.count) << '"' << c.text << '"';

  StandardShowValues v;
  v.count = SlideCountFromText("2");
  CueTable t;
  GenerateStandardShow(t, v);
  EXPECT_EQ(t.CueCount(), 4);
}

TEST(StandardShow, LargestShowFits) {
  StandardShowValues v;
  v.count = MaxSlideCount;
  v.start = 400;
  v.wait = 400;
  v.fade = 400;
  CueTable t;
  GenerateStandardShow(t, v);
  ASSERT_EQ(t.CueCount(), 501);
  EXPECT_EQ(t[500].Time, 400 + 499 * 800);
}

TEST(StandardShow, AddTempCueStopsAt1999) {
  CueTable t;
  t.SetCueCount(1998);
  CueRecord r = BlankCue();
  r.Time = 7;
  AddTempCue(t, r);
  EXPECT_EQ(t.CueCount(), 1999);
  EXPECT_EQ(t[1998].Time, 7);
  AddTempCue(t, r);
  EXPECT_EQ(t.CueCount(), 1999);
}

TEST(StandardShow, SliderLabels) {
  struct Case {
    int value;
    const char* text;
  };
  // Twenty units make a second, and the tenths are cut, not rounded: 19 is 0.95 s and reads 0.9.
  const Case cases[] = {{200, "10.0 s"}, {30, "1.5 s"}, {0, "0.0 s"}, {41, "2.0 s"}, {19, "0.9 s"}, {400, "20.0 s"}};
  for (const Case& c : cases) EXPECT_EQ(SliderValueText(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace lumora
