/*
 * Generates a dissolve show from a few numbers, and parses and formats those numbers for the
 * dialog. The command calls newShow before it opens the dialog, so cancelling the dialog stops
 * after newShow has already run. The cues are appended one by one through AddTempCue, whose limit
 * also bounds the generated show.
 */
#include "editor/standard_show.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace lumora {

namespace {

// The two projectors of the k-th dissolve: the picture passes from one
// projector to the next and from the last back to A.
std::uint16_t DissolveTarget(int projectors, int k) {
  // Targets are bit masks with bit 0 for projector A. The caller starts at k = 1, which gives 3
  // (the first two); with four projectors k = 4 wraps to 9, the last and A.
  static constexpr std::uint16_t Four[4] = {9, 3, 6, 12};  // k mod 4 = 0, 1, 2, 3
  static constexpr std::uint16_t Three[3] = {5, 3, 6};     // k mod 3 = 0, 1, 2
  switch (projectors) {
    case 4: return Four[k % 4];
    case 3: return Three[k % 3];
    default: return 3;
  }
}

CueRecord MakeCue(CueType type, int time, std::uint16_t target, int param) {
  CueRecord r = BlankCue();
  r.Type = static_cast<std::uint8_t>(type);
  r.Time = time;
  r.Target = target;
  r.Param = static_cast<std::uint8_t>(param);
  return r;
}

}  // namespace

int SlideCountFromText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  bool digits = false;
  int result = 10;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      digits = false;
      break;
    }
    digits = true;
    value = value * 10 + (text[i] - '0');
    // Stopping here keeps value small enough that the next multiplication cannot overflow; the
    // result stays 10.
    if (value > std::numeric_limits<int>::max()) {
      digits = false;
      break;
    }
  }
  // A lone sign or a trailing blank leaves 10, while "-5" is read as a number and then limited to
  // 3.
  if (digits && i == text.size()) result = static_cast<int>(negative ? -value : value);
  return std::clamp(result, MinSlideCount, MaxSlideCount);
}

std::string SliderValueText(int value) {
  char buf[32];
  // The tenths are cut, not rounded: 45 gives "2.2 s".
  std::snprintf(buf, sizeof buf, "%d.%1.1d s", value / 20, (value % 20) / 2);
  return buf;
}

void AddTempCue(CueTable& table, const CueRecord& record) {
  const std::uint16_t n = table.CueCount();
  // The last accepted cue brings the count to 1999, which keeps row 1999 free for the entry row.
  if (n > 1998) return;
  table[n] = record;
  table.SetCueCount(static_cast<std::uint16_t>(n + 1));
}

void GenerateStandardShow(CueTable& table, const StandardShowValues& v) {
  const int p = std::clamp(v.projectors, 2, 4);
  const int count = std::clamp(v.count, MinSlideCount, MaxSlideCount);
  const int rate = v.fade / 10;
  AddTempCue(table, MakeCue(CueType::Tray, 20, static_cast<std::uint16_t>((1u << p) - 1), 1));
  AddTempCue(table, MakeCue(CueType::Altn, v.start, 1, rate));
  for (int k = 1; k < count; ++k) {
    // With the default values the dissolves start at 340, 480 and so on, 140 apart, each with rate
    // 4.
    AddTempCue(table, MakeCue(CueType::Diss, v.start + k * (v.wait + v.fade), DissolveTarget(p, k), rate));
  }
  table[table.CueCount()] = BlankCue();
  table.SetModified(true);
}

}  // namespace lumora

namespace lumora {

void NewStandardProjekt1Click(CueTable& table, GridRefresh& grid, StandardShowDialog& dialog,
                              const std::function<bool()>& newShow) {
  if (!newShow()) return;
  StandardShowValues values;
  if (!dialog.Execute(values)) return;
  GenerateStandardShow(table, values);
  grid.RefreshRowsFrom(0);
}

}  // namespace lumora
