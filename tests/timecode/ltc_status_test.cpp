// The message bar's LTC texts tick by tick: a state is told when it
// changes, a jump at every tick that had one, a contradicting rate once,
// nothing while another clock source runs, and each in the three languages.
#include "timecode/ltc_status.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

using S = LtcState;

// One call of the report and the text it must give. The rows below fill the fields by position, so
// each one spells out tcExt, mismatch and rate to reach told.
struct Tick {
  std::vector<LtcState> frames;
  // Given apart from the frames because the two can differ: a tick without frames can be Lost, and
  // one with a jump among its frames can end Locked.
  LtcState state;
  bool tcExt = true;
  bool mismatch = false;
  LtcRate rate = LtcRate::Fps25;
  const char* told;  // "" for nothing
};

// A fixed 30 fps setting, handed over at every tick. The mismatch flag alone marks a contradiction
// here: rows at 25 fps with the flag false still expect the plain locked text.
LtcFpsSetting Set30() { return {false, LtcRate::Fps30}; }

// What is told depends on the ticks before it, so each case is a sequence. In the contradicting
// case the warning comes at tick 0, nothing at tick 1, the locked text at tick 2 when the flag
// clears, and the warning again at tick 3.
TEST(LtcStatusReport, TellsEachChangeOnceAndEveryJump) {
  const struct Case {
    const char* what;
    std::vector<Tick> ticks;
  } cases[] = {
      {"locked once, then quiet, then lost",
       {{{S::Locked}, S::Locked, true, false, LtcRate::Fps25, "LTC locked (25 fps)"},
        {{S::Locked, S::Locked}, S::Locked, true, false, LtcRate::Fps25, ""},
        {{}, S::Lost, true, false, LtcRate::Fps25, "LTC lost"},
        {{}, S::Lost, true, false, LtcRate::Fps25, ""}}},
      {"nothing before a signal was ever found",
       {{{}, S::Lost, true, false, LtcRate::Fps25, "LTC lost"}, {{}, S::Lost, true, false, LtcRate::Fps25, ""}}},
      {"a jump inside a locked run, and locked after it is no news",
       {{{S::Locked}, S::Locked, true, false, LtcRate::Fps25, "LTC locked (25 fps)"},
        {{S::Locked, S::Jump, S::Locked}, S::Locked, true, false, LtcRate::Fps25, "LTC jump"},
        {{S::Locked}, S::Locked, true, false, LtcRate::Fps25, ""}}},
      {"backwards: a jump at every tick",
       {{{S::Jump, S::Jump}, S::Jump, true, false, LtcRate::Fps25, "LTC jump"},
        {{S::Jump, S::Jump}, S::Jump, true, false, LtcRate::Fps25, "LTC jump"},
        {{S::Locked}, S::Locked, true, false, LtcRate::Fps25, ""}}},
      {"the signal's rate changes",
       {{{S::Locked}, S::Locked, true, false, LtcRate::Fps25, "LTC locked (25 fps)"},
        {{S::Locked}, S::Locked, true, false, LtcRate::Fps2997Df, "LTC locked (29.97df fps)"}}},
      {"a contradicting rate is told once, and again after it was right",
       {{{S::Locked}, S::Locked, true, true, LtcRate::Fps25, "LTC runs at 25 fps, the setting says 30 fps"},
        {{S::Locked}, S::Locked, true, true, LtcRate::Fps25, ""},
        {{S::Locked}, S::Locked, true, false, LtcRate::Fps30, "LTC locked (30 fps)"},
        {{S::Locked}, S::Locked, true, true, LtcRate::Fps25, "LTC runs at 25 fps, the setting says 30 fps"}}},
      {"under another source nothing; TC ext chosen tells the state",
       {{{S::Locked}, S::Locked, false, false, LtcRate::Fps25, ""},
        {{S::Jump}, S::Locked, false, false, LtcRate::Fps25, ""},
        {{S::Locked}, S::Locked, true, false, LtcRate::Fps25, "LTC locked (25 fps)"},
        {{}, S::Lost, false, false, LtcRate::Fps25, ""},
        {{}, S::Lost, true, false, LtcRate::Fps25, "LTC lost"}}},
  };
  for (const Case& c : cases) {
    // A new report for each case, so nothing told in one case can silence a text in the next.
    LtcStatusReport report(UiLanguage::English);
    for (std::size_t i = 0; i < c.ticks.size(); ++i) {
      const Tick& t = c.ticks[i];
      // The report takes the rate before the mismatch flag, the other way round from the fields of
      // Tick.
      const auto told = report.Tick({t.frames, t.state, t.rate, t.mismatch, Set30()}, t.tcExt);
      EXPECT_EQ(told.value_or(""), t.told) << c.what << ", tick " << i;
    }
  }
}

// The three ticks share one report and run in this order, so each brings news: first lock, a jump,
// then the loss.
TEST(LtcStatusReport, SpeaksTheUsersLanguage) {
  const struct {
    UiLanguage language;
    const char* locked;
    const char* lost;
    const char* jump;
  } cases[] = {
      {UiLanguage::German, "LTC synchron (25 fps)", "LTC verloren", "LTC-Sprung"},
      {UiLanguage::English, "LTC locked (25 fps)", "LTC lost", "LTC jump"},
      {UiLanguage::Dutch, "LTC vergrendeld (25 fps)", "LTC verloren", "LTC sprong"},
  };
  for (const auto& c : cases) {
    LtcStatusReport report(c.language);
    const LtcFpsSetting any;
    EXPECT_EQ(report.Tick({{S::Locked}, S::Locked, LtcRate::Fps25, false, any}, true).value_or(""), c.locked);
    // The state stays Locked, so the jump text can only come from the frame list.
    EXPECT_EQ(report.Tick({{S::Jump}, S::Locked, LtcRate::Fps25, false, any}, true).value_or(""), c.jump);
    EXPECT_EQ(report.Tick({{}, S::Lost, LtcRate::Fps25, false, any}, true).value_or(""), c.lost);
  }
}

}  // namespace
}  // namespace lumora
