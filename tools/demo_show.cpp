/*
 * Copies a fixed list of cues into a cue table. BuildDemoShow takes the list in order, one table
 * row per entry, then adds a blank row and sets the count and the modified mark once the rows are
 * in place.
 */
#include "tools/demo_show.h"

#include <algorithm>
#include <cstring>

#include "show/cue_record.h"
#include "show/show_time.h"

namespace lumora {

namespace {

// One bit per projector, so that a target can name several: A | C is 0x0005.
constexpr std::uint16_t A = 0x0001, B = 0x0002, C = 0x0004, D = 0x0008;

// What param means depends on the type: a slide number for Tray, a rate for Fade. Time 880 is 44 s
// into the show.
struct DemoCue {
  ShowTime time;  // 1/20 s
  CueType type;
  std::uint16_t target;
  std::uint8_t param;
  std::uint8_t level;
  const char* comment;
};

// Rates are in steps of half a second (4 is a 2 s fade); fade levels in
// tenths of full light.
constexpr DemoCue Demo[] = {
    {0, CueType::Home, A | B | C | D, 0, 0, "Trays home"},
    {10, CueType::Tray, A | B | C | D, 1, 0, "Slide 1 everywhere"},
    {40, CueType::Fade, A, 4, 10, "A fades up"},
    {100, CueType::Diss, A | B, 4, 0, "Dissolve A to B"},
    {160, CueType::Snap, C, 0, 0, "C snaps"},
    {170, CueType::Altn, C, 0, 0, "C on at once"},
    {220, CueType::Altn, D, 2, 0, "D on"},
    {280, CueType::Puls, D, 2, 3, "D pulses"},
    {380, CueType::Rel, A | B, 0, 0, "Relays A and B on"},
    {400, CueType::Diss, A | B, 4, 0, "Dissolve B to A"},
    {420, CueType::Ctrl, 1, 0x41, 0x42, "Telegram AB"},
    {440, CueType::Next, B, 1, 0, "B one slide on"},
    {470, CueType::Back, B, 1, 0, "B one slide back"},
    {500, CueType::Volt, D, 12, 0, "D to slide 12"},
    {530, CueType::Zoom, A, 5, 0, "A to slide 5"},
    {540, CueType::Unp, D, 0, 0, "D stops pulsing"},
    {560, CueType::Estb, B, 0, 0, "B stands by"},
    {620, CueType::Altn, B | D, 4, 0, "B on, D off"},
    {680, CueType::Rel, A | B, 0, 0, "Relays off"},
    {700, CueType::Fade, A | B | C, 8, 3, "Fade down to 30 %"},
    {800, CueType::Fade, A | B | C, 0, 0, "Stop the fade"},
    {820, CueType::Diss, A | B | C, 4, 0, "All dark"},
    {880, CueType::Snap, C, 0, 0, "C back to normal"},
};

}  // namespace

void BuildDemoShow(CueTable& table) {
  std::uint16_t n = 0;
  for (const DemoCue& d : Demo) {
    // Starting from a blank cue gives every field not set below a defined value.
    CueRecord c = BlankCue();
    c.Type = static_cast<std::uint8_t>(d.type);
    c.Time = d.time;
    c.Target = d.target;
    c.Param = d.param;
    c.Level = d.level;
    // A text longer than the field is cut. No terminating zero is copied; what follows a shorter
    // text is what BlankCue left there.
    std::memcpy(c.Comment.data(), d.comment, std::min(std::strlen(d.comment), c.Comment.size()));
    table[n++] = c;
  }
  // n now equals the number of cues, so the blank row sits just behind them and is not counted.
  table[n] = BlankCue();
  table.SetCueCount(n);
  table.SetModified(false);
}

}  // namespace lumora
