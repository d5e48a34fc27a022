// What lmr32 decides before and at its start from outside input alone:
// the command line, whether a display exists, where the window goes, and
// what a diagnostic run prints in place of a box.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/diagnostic_messages.h"
#include "shell/placement_rule.h"

namespace lumora {
namespace {

// A row lists arguments and the values expected after ParseLmr32Arguments. The loops also compare
// the fields an option should leave alone, so one that changes something besides its own field
// fails here. Each of the three tables has its own struct, so a row spells out just the fields its
// group is about.
TEST(Lmr32CommandLine, OptionsShowsAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    bool help, version, dump;
    const char* grab;
    std::vector<std::string> shows;
    const char* error;
  };
  // The lists hold no program name: an empty one is a start without arguments. --grab takes the
  // next argument for itself, so x.png does not appear in shows, while the name after --dump-grid
  // arrives there as an ordinary entry. A lone --dump-grid sets both its flag and the error. After
  // -- even --help is a show name, and so is a single dash.
  const Case cases[] = {
      {{}, false, false, false, "", {}, ""},
      {{"A.LMR"}, false, false, false, "", {"A.LMR"}, ""},
      {{"--help"}, true, false, false, "", {}, ""},
      {{"-h"}, true, false, false, "", {}, ""},
      {{"--version"}, false, true, false, "", {}, ""},
      {{"--dump-grid", "A.LMR"}, false, false, true, "", {"A.LMR"}, ""},
      {{"--dump-grid"}, false, false, true, "", {}, "--dump-grid needs a SHOW"},
      {{"--grab", "x.png", "A.LMR"}, false, false, false, "x.png", {"A.LMR"}, ""},
      {{"--grab"}, false, false, false, "", {}, "--grab needs a FILE"},
      {{"--hlep"}, false, false, false, "", {}, "unknown option '--hlep'"},
      {{"--", "--help"}, false, false, false, "", {"--help"}, ""},
      {{"-"}, false, false, false, "", {"-"}, ""},
  };
  for (const Case& c : cases) {
    const Lmr32Options o = ParseLmr32Arguments(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(o.help, c.help) << what;
    EXPECT_EQ(o.version, c.version) << what;
    EXPECT_EQ(o.dumpGrid, c.dump) << what;
    EXPECT_EQ(o.grabFile, c.grab) << what;
    EXPECT_EQ(o.shows, c.shows) << what;
    EXPECT_EQ(o.error, c.error) << what;
  }
  // The options of a run for checks and demonstrations.
  struct RunCase {
    std::vector<std::string> args;
    int grabAfter;
    bool play;
    int clock;
    const char* error;
    // The initialisers let a row stop after error; the two rows with --projection name both flags.
    bool noController = false;
    bool projection = false;
  };
  // The first row fixes the defaults: 800 for the grab delay and -1 for no clock chosen, as 0
  // already means ext. A refused value leaves the default standing: -5 still gives 800 beside the
  // error, and it is read as the value of --grab-after, not as an unknown option.
  const RunCase runs[] = {
      {{}, 800, false, -1, ""},
      {{"--grab-after", "1500", "--play", "--clock", "int"}, 1500, true, 1, ""},
      {{"--clock", "ext"}, 800, false, 0, ""},
      {{"--clock", "wave"}, 800, false, 2, ""},
      {{"--clock", "cadenz"}, 800, false, 3, ""},
      {{"--clock", "tape"}, 800, false, -1, "--clock takes int, ext, wave or cadenz"},
      {{"--clock"}, 800, false, -1, "--clock takes int, ext, wave or cadenz"},
      {{"--wave"}, 800, false, -1, "--wave needs a FILE"},
      {{"--grab-after", "-5"}, 800, false, -1, "--grab-after needs milliseconds"},
      {{"--grab-after"}, 800, false, -1, "--grab-after needs milliseconds"},
      {{"--controller", "none", "--projection"}, 800, false, -1, "", true, true},
      {{"--projection", "--play"}, 800, true, -1, "", false, true},
      {{"--controller", "serial"}, 800, false, -1, "--controller takes none"},
      {{"--controller"}, 800, false, -1, "--controller takes none"},
  };
  for (const RunCase& c : runs) {
    const Lmr32Options o = ParseLmr32Arguments(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(o.grabAfterMs, c.grabAfter) << what;
    EXPECT_EQ(o.play, c.play) << what;
    EXPECT_EQ(o.clockSource, c.clock) << what;
    EXPECT_EQ(o.error, c.error) << what;
    EXPECT_EQ(o.noController, c.noController) << what;
    EXPECT_EQ(o.projection, c.projection) << what;
  }
  // Following LTC for one run: the input's kind and the offset are checked.
  const struct {
    std::vector<std::string> args;
    const char* device;
    const char* offset;
    const char* error;
  } ltcRuns[] = {
      {{"--ltc", "pulse:ltc.monitor", "--ltc-offset", "01:00:00:00"}, "pulse:ltc.monitor", "01:00:00:00", ""},
      {{"--ltc", "file:/tmp/a,b.wav"}, "file:/tmp/a,b.wav", "", ""},
      {{"--ltc", "jack:1"}, "", "", "--ltc takes pulse[:SOURCE], alsa:DEVICE or file:PATH"},
      {{"--ltc"}, "", "", "--ltc takes pulse[:SOURCE], alsa:DEVICE or file:PATH"},
      {{"--ltc-offset", "1:00:00"}, "", "", "--ltc-offset needs a timecode HH:MM:SS:FF"},
      {{"--ltc-offset", "00:00:00:30"}, "", "", "--ltc-offset needs a timecode HH:MM:SS:FF"},
  };
  // An accepted value is kept as written, comma included; a refused one leaves its field empty
  // beside the error. 1:00:00 has three parts where four are needed, and in 00:00:00:30 the frame
  // number is too high.
  for (const auto& c : ltcRuns) {
    const Lmr32Options o = ParseLmr32Arguments(c.args);
    EXPECT_EQ(o.ltcDevice, c.device) << c.args[0];
    EXPECT_EQ(o.ltcOffset, c.offset) << c.args[0];
    EXPECT_EQ(o.error, c.error) << c.args[0];
    // Catches a device or offset that was left over and taken for a show name.
    EXPECT_TRUE(o.shows.empty()) << c.args[0];
  }
  // The question is answered from the raw list: the option counts behind a show name or behind
  // -platform and its value, but no longer after --.
  EXPECT_TRUE(AsksForHelpOrVersion({"A.LMR", "--help"}));
  EXPECT_TRUE(AsksForHelpOrVersion({"-platform", "offscreen", "--version"}));
  EXPECT_FALSE(AsksForHelpOrVersion({"--", "--help"}));
  EXPECT_FALSE(AsksForHelpOrVersion({"--dump-grid", "A.LMR"}));
}

// rfind with position 0 tries the very start alone, so a result of 0 means that the text begins
// with these words; the same words further down give npos and fail.
TEST(Lmr32CommandLine, HelpAndMessagesInEachLanguage) {
  EXPECT_EQ(Lmr32HelpText(UiLanguage::English).rfind("Usage: lmr32 [SHOW.LMR]\n", 0), 0u);
  EXPECT_EQ(Lmr32HelpText(UiLanguage::German).rfind("Aufruf: lmr32 [SHOW.LMR]\n", 0), 0u);
  EXPECT_EQ(Lmr32HelpText(UiLanguage::Dutch).rfind("Gebruik: lmr32 [SHOW.LMR]\n", 0), 0u);
  for (UiLanguage l : {UiLanguage::German, UiLanguage::English, UiLanguage::Dutch}) {
    const std::string help = Lmr32HelpText(l);
    for (const char* option :
         {"--dump-grid", "--grab", "--grab-after", "--play", "--clock", "--wave", "--ltc", "--ltc-offset",
          "--controller none", "--projection", "--help", "--version"}) {
      EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    const std::string none = NoDisplayText(l);
    EXPECT_EQ(none.rfind("lmr32: ", 0), 0u);
    // The first line break has to be the last character, which demands a closing newline and rules
    // out a second one in a single comparison.
    EXPECT_EQ(none.find('\n'), none.size() - 1) << "one line: " << none;
    EXPECT_EQ(Lmr32UsageErrorText(l, "x").find('\n'), Lmr32UsageErrorText(l, "x").size() - 1);
  }
  EXPECT_EQ(Lmr32VersionText("1.2.3"), "lmr32 (Lumora) 1.2.3\n");
  EXPECT_EQ(Lmr32UsageErrorText(UiLanguage::English, "unknown option '--x'"),
            "lmr32: unknown option '--x'. Try 'lmr32 --help'.\n");
}

TEST(Lmr32CommandLine, ADisplayIsFoundAsQtLooksForIt) {
  struct Case {
    const char* platform;
    const char* display;
    const char* wayland;
    bool has;
  };
  // A null pointer is an unset variable, and an empty one counts the same. With no platform named
  // either variable will do; xcb needs DISPLAY and the wayland names need WAYLAND_DISPLAY. In a
  // list one usable entry is enough, so wayland;xcb passes on :1 alone. The last three platforms
  // need neither variable.
  const Case cases[] = {
      {"", nullptr, nullptr, false},
      {"", "", "", false},
      {"", ":0", nullptr, true},
      {"", nullptr, "wayland-0", true},
      {"xcb", nullptr, "wayland-0", false},
      {"xcb", ":1", nullptr, true},
      {"wayland", ":1", nullptr, false},
      {"wayland-egl", nullptr, "wayland-0", true},
      {"wayland;xcb", ":1", nullptr, true},
      {"offscreen", nullptr, nullptr, true},
      {"minimal", nullptr, nullptr, true},
      {"vnc:size=800x600", nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    // An unset variable prints as a dash and an empty one as nothing, which tells the first two
    // rows apart.
    EXPECT_EQ(HasDisplay(c.platform, c.display, c.wayland), c.has)
        << c.platform << " DISPLAY=" << (c.display ? c.display : "-") << " WAYLAND=" << (c.wayland ? c.wayland : "-");
  }
}

TEST(PlacementRule, ValuesThatMakeNoSenseOnTheseScreensAreIgnored) {
  const ScreenRect desk{0, 0, 1920, 1080};
  struct Case {
    const char* what;
    KeptPlacement kept;
    bool used;
    ScreenRect rect;
  };
  // KeptPlacement holds edges and ScreenRect a size: 33 to 733 and 44 to 494 become 700 by 450.
  // With INT_MIN on the left and 100 on the right the width no longer fits an int, so plain int
  // subtraction would overflow. A sound size with no part on the desktop keeps that size and moves
  // to 0,0; from -700 to 0 merely touches the edge and counts as off.
  const Case cases[] = {
      {"an ordinary place", {33, 44, 733, 494}, true, {33, 44, 700, 450}},
      {"the lowest int on the left", {INT_MIN, 0, 100, 400}, false, {}},
      {"the highest int on the right", {0, 0, INT_MAX, 400}, false, {}},
      {"both extremes", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, false, {}},
      {"inside out", {500, 0, 100, 400}, false, {}},
      {"no height", {0, 50, 600, 50}, false, {}},
      {"larger than the desktop", {0, 0, 3000, 500}, false, {}},
      {"far off, kept from a larger desktop", {INT_MAX - 700, 10, INT_MAX, 410}, true, {0, 0, 700, 400}},
      {"just off the left edge", {-700, 20, 0, 420}, true, {0, 0, 700, 400}},
      {"partly on the desktop", {-100, -20, 600, 380}, true, {-100, -20, 700, 400}},
  };
  for (const Case& c : cases) {
    const auto r = UsablePlacement(c.kept, desk);
    ASSERT_EQ(r.has_value(), c.used) << c.what;
    // A refused row has no rectangle to compare, and reading through the empty result would be
    // undefined.
    if (!r) continue;
    EXPECT_EQ(r->x, c.rect.x) << c.what;
    EXPECT_EQ(r->y, c.rect.y) << c.what;
    EXPECT_EQ(r->width, c.rect.width) << c.what;
    EXPECT_EQ(r->height, c.rect.height) << c.what;
  }
  // Screens left of and above the primary one have negative coordinates.
  const auto r = UsablePlacement({-1500, -200, -900, 200}, {-1920, -300, 3840, 1380});
  // This desktop runs from -1920 to 1920 and from -300 to 1080, so the place lies wholly inside it
  // and must keep its negative corner.
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->x, -1500);
  // On a desktop without area even 10 by 10 is too large, so nothing is returned.
  EXPECT_FALSE(UsablePlacement({0, 0, 10, 10}, {0, 0, 0, 0}).has_value());
}

TEST(DiagnosticMessages, EachMessageIsOneLineAndQuestionsAreAnsweredAsClosed) {
  // The messages go to a temporary file that disappears when closed. The test opens and closes it
  // itself, after the last message has been read back.
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  DiagnosticMessages boxes(out);
  EXPECT_EQ(boxes.ShowMessage(MsgKind::Information, MsgButtons::Ok, "note"), MsgAnswer::Ok);
  EXPECT_FALSE(boxes.ErrorShown());
  // Nobody is there to answer, so a question gets the reply that declines: No where there is no
  // Cancel, otherwise Cancel. Neither question marks the run as failed.
  EXPECT_EQ(boxes.ShowMessage(MsgKind::Confirmation, MsgButtons::YesNo, "keep?"), MsgAnswer::No);
  EXPECT_EQ(boxes.ShowMessage(MsgKind::Confirmation, MsgButtons::YesNoCancel, "save?"), MsgAnswer::Cancel);
  EXPECT_FALSE(boxes.ErrorShown());
  // The carriage return inside the text comes out as a space, which keeps this message on one
  // line.
  EXPECT_EQ(boxes.ShowMessage(MsgKind::Error, MsgButtons::Ok, "two\rlines"), MsgAnswer::Ok);
  EXPECT_TRUE(boxes.ErrorShown());
  // Besides going back to the start, this is needed between writing and reading on the same
  // stream.
  std::rewind(out);
  char buf[256] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, out);
  std::fclose(out);
  EXPECT_EQ(std::string(buf, n), "lmr32: note\nlmr32: keep?\nlmr32: save?\nlmr32: two lines\n");
}

}  // namespace
}  // namespace lumora
