/*
 * Turns keys, mark clicks, slide bar moves and popup choices into changes of the cue table, and
 * picks the popup and hint for a column and cue type. One-shot edits check the row, open a
 * StepScope and then write the record. A left-button drag and an open slide bar instead call Hold,
 * and MouseUp or CloseBar ends the step with Release. Row CueCount() is the entry row, which some
 * methods accept and others refuse. Bar positions are offsets from barBase_, so the matching Open
 * method must run before a change method.
 */
#include "editor/grid_commands.h"

#include <algorithm>
#include <optional>

#include "show/grid_text.h"

namespace lumora {

namespace {

// The flag bit a column stands for; 0 doubles as "not a mark column", which MouseDownOnMark relies
// on to ignore the click.
std::uint8_t MarkOfColumn(int col) {
  switch (col) {
    case WaitMarkColumn: return WaitMark;
    case RelativeMarkColumn: return RelativeMark;
    case BlockMarkColumn: return BlockMark;
    default: return 0;
  }
}

// Indexed by column number, so the entries must stay in column order and cover GridColumnCount.
// The null entries are placeholders for columns that HintOf answers from the cue type before it
// reaches this table.
constexpr LanguageText SameColumnHints[11] = {
    {"Wait-Marker ( X ) eingeben", "Wait-Marker ( X )", "toets wait marker (X) "},
    {"Ereigniszeit des Cues", "Event-Time of Cue", "kloktijd van de cue"},
    {"Relativ-Block Marker", "Relative-block Marker", "toets relatief-blok marker (R)"},
    {"Befehls-Typ eingeben", "Type of command", "toets kommando"},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {"Relativzeit zum nächsten Cue", "Time to next Cue", "wachttijd tot volgende cue"},
    {"Kommentar ( bis 20 Char )", "Comment ( max 20 Char )", "kommentaar (max. 20 tekens)"},
    {"Zeilen-Nummer", "Line-Nr.", "regelnummer"},
    {"Block-Markierung", "Block-Marker", "Blok marker"},
};
constexpr LanguageText Relays{"Relais wählen", "select relays", "welke relais?"};
constexpr LanguageText Projectors{"Projektoren wählen", "select projectors", "welke projectoren?"};
constexpr LanguageText RateHint{"Geschwindigkeit in sec.", "Rate in sec.", "snelheid in sec. "};
constexpr LanguageText DarkHint{"Dauer der Dunkel-Phase", "duration of Dark-phase", "lengte donkerfase"};
constexpr LanguageText SlideHint{"Dia-Nummer des Wechsels", "Slide-Nr to change to", "Gewenst dianr."};
constexpr LanguageText DataByte{"Datenbyte (Hexadezimal)", "Data-Byte (Hexadecimal)", "gegevens byte (hex)"};
constexpr LanguageText Steps{"Anzahl der Wechsel-Schritte", "Number of slide-changes", "Hoeveel dia's?"};
constexpr LanguageText VoltHint{"Spannungwert 0 bis 9.9 V", "Voltage (0 to 9.9 V)", "spanning van 0 - 9,9 Volt"};
constexpr LanguageText ZoomHint{"Brennweite 0 bis 99%", "Focal Length 0 to 99%", "brandpuntsafstand van 0-99%"};
constexpr LanguageText BrightnessHint{"Helligkeit in % oder STOP", "Brightness in % or STOP",
                                   "licht niveau in % of STOP "};
constexpr LanguageText LightHint{"Dauer der   Hell -Phase", "duration of Light-phase", "lengte lichtfase "};

// Returns null when the column has no hint for this cue type or lies outside the grid; ColumnHint
// then shows just the blank.
const LanguageText* HintOf(int col, CueType t) {
  switch (col) {
    case TargetColumn: return t == CueType::Rel ? &Relays : &Projectors;
    case ParamColumn:
      if (IsRateType(t)) return &RateHint;
      if (t == CueType::Puls) return &DarkHint;
      if (t == CueType::Tray) return &SlideHint;
      if (t == CueType::Ctrl) return &DataByte;
      if (t == CueType::Back || t == CueType::Next) return &Steps;
      if (t == CueType::Volt) return &VoltHint;
      if (t == CueType::Zoom) return &ZoomHint;
      return nullptr;
    case LevelColumn:
      if (t == CueType::Fade) return &BrightnessHint;
      if (t == CueType::Puls) return &LightHint;
      if (t == CueType::Ctrl) return &DataByte;
      return nullptr;
    default:
      if (col < 0 || col >= GridColumnCount) return nullptr;
      return &SameColumnHints[col];
  }
}

}  // namespace

// Counts one extra pixel per row and takes off the last one: 10 rows of 17 give 10 * 18 - 1 = 179.
int SlideBarHeight(int visibleRows, int defaultRowHeight) {
  const int v = std::clamp(visibleRows, 3, 10000);
  return v * (defaultRowHeight + 1) - 1;
}

// The entry row gets neither bar, matching OpenTimeBar and OpenGapBar, which refuse that row. In
// the target column every type other than Ctrl, an empty one included, gets the mask popup.
GridPopup PopupFor(int col, std::uint8_t type, bool entryRow) {
  const auto t = static_cast<CueType>(type);
  switch (col) {
    case TimeColumn: return entryRow ? GridPopup::None : GridPopup::TimeBar;
    case TypeColumn: return GridPopup::Cuetyp;
    case TargetColumn: return t == CueType::Ctrl ? GridPopup::Ctrl : GridPopup::Mask;
    case ParamColumn:
      if (IsRateType(t)) return GridPopup::Rate;
      return t == CueType::Puls ? GridPopup::Pulse : GridPopup::None;
    case LevelColumn:
      if (t == CueType::Fade) return GridPopup::Level;
      return t == CueType::Puls ? GridPopup::Pulse : GridPopup::None;
    case GapColumn: return entryRow ? GridPopup::None : GridPopup::GapBar;
    default: return GridPopup::None;
  }
}

std::string ColumnHint(UiLanguage lang, int col, std::uint8_t type) {
  const LanguageText* h = HintOf(col, static_cast<CueType>(type));
  return std::string(" ") + (h ? Pick(lang, *h) : "");
}

// steps may be null and locateClock may be empty; both are tested before direct use. The other
// arguments are kept as references and must outlive this object.
GridCommands::GridCommands(CueTable& table, GridRefresh& grid, CellEditing& cells, RememberedValues& remembered,
                           std::function<void(ShowTime)> locateClock, StepRecorder* steps)
    : table_(table),
      grid_(grid),
      cells_(cells),
      remembered_(remembered),
      locateClock_(std::move(locateClock)),
      steps_(steps) {}

// Called after the record is written, because the edited row may be the entry row rather than a
// cue already counted in CueCount().
void GridCommands::Commit() {
  table_.CommitEntryRow();
  table_.SetModified(true);
}

// row may equal CueCount(), which inserts at the end of the list.
void GridCommands::InsertKey(int row) {
  if (row < 0 || row > table_.CueCount()) return;
  StepScope step(steps_, StepKind::Insert);
  table_.InsertCue(static_cast<std::uint16_t>(row));
}

void GridCommands::DeleteKey(int col, int row) {
  const int n = table_.CueCount();
  if (row < 0 || row > n) return;
  StepScope step(steps_, StepKind::Delete);
  CueRecord& cue = table_[static_cast<std::size_t>(row)];
  switch (col) {
    case WaitMarkColumn: cue.Flags &= static_cast<std::uint8_t>(~WaitMark); break;
    case RelativeMarkColumn: cue.Flags &= static_cast<std::uint8_t>(~RelativeMark); break;
    case BlockMarkColumn: cue.Flags &= static_cast<std::uint8_t>(~BlockMark); break;
    case TargetColumn: cue.Target = 0; break;
    case ParamColumn: cue.Param = 0; break;
    case LevelColumn: cue.Level = 0; break;
    case TimeColumn:
    case TypeColumn:
      if (row >= n) break;  // the entry row has nothing to remove
      // The emptied cue keeps its Time, so the line stays where it is. With Type now 0, the next
      // Delete here takes the other branch and removes the line.
      if (cue.Type != 0) {
        cue.Target = 0;
        cue.Param = 0;
        cue.Level = 0;
        cue.Type = 0;
        cue.Flags = 0;
        grid_.RefreshRow(row);
      } else {
        table_.DeleteCue(static_cast<std::uint16_t>(row));
      }
      break;
    default: break;
  }
  // These columns changed a single cell. The time and type columns are absent because their branch
  // above has already refreshed the row or deleted the cue.
  switch (col) {
    case WaitMarkColumn:
    case RelativeMarkColumn:
    case TargetColumn:
    case ParamColumn:
    case LevelColumn:
    case BlockMarkColumn: grid_.RefreshCell(row, col); break;
    default: break;
  }
  table_.SetModified(true);
}

bool GridCommands::MouseDownOnMark(int col, int row, bool leftButton) {
  const std::uint8_t mark = MarkOfColumn(col);
  if (mark == 0 || row < 0 || row > table_.CueCount()) return false;
  // A left click and the drag that follows it are one step, up to the
  // mouse-up; any other click is a step of its own.
  std::optional<StepScope> click;
  if (leftButton && steps_ != nullptr) {
    steps_->Hold(StepKind::Mark);
  } else {
    click.emplace(steps_, StepKind::Mark);
  }
  CueRecord& cue = table_[static_cast<std::size_t>(row)];
  cue.Flags ^= mark;
  // The flags are remembered after the toggle, so a drag paints the new state: switching a mark on
  // paints it on, switching it off clears it further down.
  dragColumn_ = col;
  dragFlags_ = cue.Flags;
  if (leftButton) dragging_ = true;
  Commit();
  grid_.RefreshCell(row, col);
  return true;
}

// Unlike the first click, painting stops before the entry row, so a drag adds no cue. Leaving the
// starting column pauses it until the mouse returns.
void GridCommands::MouseMove(int col, int row) {
  if (!dragging_ || col != dragColumn_ || row < 0 || row >= table_.CueCount()) return;
  const std::uint8_t mark = MarkOfColumn(col);
  CueRecord& cue = table_[static_cast<std::size_t>(row)];
  // Copies just the dragged mark and keeps the cue's other flags. With a mark bit of 2, flags 5
  // and dragFlags_ 10 give (5 & ~2) | (10 & 2) = 7.
  cue.Flags = static_cast<std::uint8_t>((cue.Flags & ~mark) | (dragFlags_ & mark));
  grid_.RefreshCell(row, col);
  table_.SetModified(true);
}

void GridCommands::MouseUp() {
  // Release pairs with the Hold of a left click; other clicks never held a step, so their mouse-up
  // must not release one.
  if (dragging_ && steps_ != nullptr) steps_->Release();
  dragging_ = false;
}

void GridCommands::CloseBar() {
  if (steps_ != nullptr) steps_->Release();
}

// The range is relative to the cue's own time and ends at its neighbours, so the cue can't pass
// them. With times 440, 500 and 2000, the middle cue gets Min -60 and Max 1200, the latter cut
// from 1500. The first cue is bounded by time 0, the last by the full reach. A refused row returns
// an all-zero setup and holds no step.
SlideBarSetup GridCommands::OpenTimeBar(int row) {
  const int n = table_.CueCount();
  SlideBarSetup s;
  if (row < 0 || row >= n) return s;
  if (steps_ != nullptr) steps_->Hold(StepKind::TimeBar);
  const ShowTime t = table_[row].Time;
  const ShowTime prev = row > 0 ? table_[row - 1].Time : 0;
  const ShowTime next = row + 1 < n ? table_[row + 1].Time : t + SlideBarReach;
  s.Min = Clamp(prev - t, -SlideBarReach, 0);
  s.Max = Clamp(next - t, 0, SlideBarReach);
  s.Position = 0;
  barBase_ = t;
  return s;
}

void GridCommands::TimeBarChange(int row, std::int32_t position) {
  if (row < 0 || row >= table_.CueCount()) return;
  // Counting from the time at opening keeps successive moves from adding up: from 500, positions
  // 10 and then 15 give 510 and 515.
  table_[row].Time = barBase_ + position;
  if (locateClock_) locateClock_(table_[row].Time);
  grid_.RefreshCell(row, TimeColumn);
  grid_.RefreshCell(row, GapColumn);
  // The previous cue's gap ends at this cue's time, so it changes as well.
  if (row > 0) grid_.RefreshCell(row - 1, GapColumn);
  table_.SetModified(true);
}

SlideBarSetup GridCommands::OpenGapBar(int row) {
  const int n = table_.CueCount();
  SlideBarSetup s;
  if (row < 0 || row >= n) return s;
  if (steps_ != nullptr) steps_->Hold(StepKind::GapBar);
  const ShowTime t = table_[row].Time;
  // The last cue has no successor, so its gap counts as 0.
  const ShowTime next = row + 1 < n ? table_[row + 1].Time : t;
  barBase_ = t;
  s.Min = 0;
  s.Max = SlideBarReach;
  s.Position = Clamp(next - t, 0, SlideBarReach);
  return s;
}

void GridCommands::GapBarChange(int row, std::int32_t position) {
  const int n = table_.CueCount();
  if (row < 0 || row >= n) return;
  if (row + 1 < n) {
    // The shift is measured from the next cue's present time, before the loop moves it, so
    // repeated calls stay exact. With base 100 and later cues at 140 and 200, position 60 shifts
    // both by 20 to 160 and 220; position 50 then shifts them by -10. Gaps between the later cues
    // are kept.
    const std::int32_t d = barBase_ + position - table_[row + 1].Time;
    for (int k = row + 1; k < n; ++k) table_[k].Time += d;
  }
  grid_.RefreshTimesFrom(row + 1);
  grid_.RefreshCell(row, GapColumn);
  Commit();
}

void GridCommands::RateItem(int row, int index) {
  if (index < 0 || index >= 14 || row < 0 || row > table_.CueCount()) return;
  StepScope step(steps_, StepKind::Popup);
  // The choice is also remembered in the shared RememberedValues. Params here count half seconds
  // apart from the special "0.2" entry: index 3, "1.0", stores 2.
  remembered_.LastRate = RatePopupParams[index];
  table_[static_cast<std::size_t>(row)].Param = remembered_.LastRate;
  grid_.RefreshCell(row, ParamColumn);
  Commit();
}

// bit is passed on unchecked; the mask popup supplies 0 to 15.
void GridCommands::MaskItem(int row, int bit) {
  if (row < 0 || row > table_.CueCount()) return;
  StepScope step(steps_, StepKind::Popup);
  cells_.ToggleTarget(row, bit);
  grid_.RefreshCell(row, TargetColumn);
  Commit();
}

void GridCommands::CtrlItem(int row, int index) {
  if (index < 0 || index >= 3 || row < 0 || row > table_.CueCount()) return;
  StepScope step(steps_, StepKind::Popup);
  // Stored one higher than the menu index, so ESI at index 1 becomes 2, and 0 remains the cleared
  // value that DeleteKey writes.
  table_[static_cast<std::size_t>(row)].Target = static_cast<std::uint16_t>(index + 1);
  grid_.RefreshCell(row, TargetColumn);
  Commit();
}

}  // namespace lumora
