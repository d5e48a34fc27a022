// The standard slide show generator: a basic dissolve show for 2, 3 or 4
// projectors (trays to slide 1, the first slide on A, then one dissolve
// after another at a fixed pace), built from the generator dialog's values.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "editor/grid_refresh.h"
#include "show/cue_table.h"

namespace lumora {

// The dialog's values; the defaults are the dialog's as designed.
struct StandardShowValues {
  int start = 200;  // S0, 1/20 s
  int wait = 100;   // W, how long a slide stands, 1/20 s
  int fade = 40;    // F, dissolve duration, 1/20 s
  int count = 10;   // C, slides
  int projectors = 2;
};

inline constexpr int MinSlideCount = 3;
inline constexpr int MaxSlideCount = 500;

// The count field's text as a slide count: an integer with leading blanks
// allowed, 10 when the text is not one, then limited to 3..500.
int SlideCountFromText(std::string_view text);
// A slider's value in 1/20 s as its label shows it: 200 gives "10.0 s".
std::string SliderValueText(int value);

// Appends record as cue CueCount unless 1999 cues exist.
void AddTempCue(CueTable& table, const CueRecord& record);
// Appends the show's cues to the (empty) table, puts a blank entry row
// behind them and sets Modified. The caller refreshes the grid.
void GenerateStandardShow(CueTable& table, const StandardShowValues& values);

}  // namespace lumora

namespace lumora {

// The generator dialog (TStandardProjekt) as the command sees it.
class StandardShowDialog {
 public:
  virtual ~StandardShowDialog() = default;
  // True when it ended with its Start button; values get what it shows.
  virtual bool Execute(StandardShowValues& values) = 0;
};

// "Generate standard slide show": newShow asks to save changes and makes
// the new empty show (false when the user cancelled); then the dialog;
// on Start the cues are generated and every row drawn again.
void NewStandardProjekt1Click(CueTable& table, GridRefresh& grid, StandardShowDialog& dialog,
                              const std::function<bool()>& newShow);

}  // namespace lumora
