/*
 * Turns what is typed into a grid cell into changes of its cue record. EditsInPlace splits the
 * cells into two routes: those it accepts get a mask and a starting text and are written by
 * SetEditText on every text change, while the others take single keys through KeyPress, which
 * passes on to TypeKey and TargetKey. Both routes write straight into the table and end in Commit.
 * Taking an edit back therefore rests on the step recorder: GetEditText holds a step, and
 * EditorClosed releases it or CancelEdit reverts it.
 */
#include "editor/cell_editing.h"

#include <algorithm>
#include <cctype>

#include "base/hex_digits.h"
#include "show/charset.h"
#include "show/grid_text.h"
#include "show/show_time.h"

namespace lumora {

namespace {

// toupper is undefined for negative values other than EOF, which a plain char above 127 can be;
// hence the cast.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The type letters of the type column.
std::optional<CueType> TypeOfLetter(char k) {
  switch (k) {
    case 'A': return CueType::Altn;
    case 'B': return CueType::Back;
    case 'C': return CueType::Ctrl;
    case 'D': return CueType::Diss;
    case 'E': return CueType::Estb;
    case 'F': return CueType::Fade;
    case 'H': return CueType::Home;
    case 'N': return CueType::Next;
    case 'P': return CueType::Puls;
    case 'R': return CueType::Rel;
    case 'S': return CueType::Snap;
    case 'T': return CueType::Tray;
    case 'U': return CueType::Unp;
    case 'V': return CueType::Volt;
    case 'Z': return CueType::Zoom;
    // No type is chosen, and TypeKey then keeps the old one. X is not among the letters, so it can
    // toggle the wait mark in the type column too; R is, which is why KeyPress exempts it there.
    default: return std::nullopt;
  }
}

// Pulse phase index of a digit: '1'..'9' are 0.1..0.9 s, '0' is 0.05 s.
std::optional<std::uint8_t> PulseIndex(char k) {
  if (k >= '1' && k <= '9') return static_cast<std::uint8_t>(k - '1');
  if (k == '0') return 10;
  return std::nullopt;
}

}  // namespace

std::int32_t ParseHexField(std::string_view text, std::int32_t max) {
  std::int64_t v = 0;
  for (char c : text) {
    const int d = HexDigitValue(c);
    if (d < 0) continue;
    // Stop growing once beyond any limit; the result is limited below.
    v = std::min<std::int64_t>(v * 16 + d, std::int64_t{1} << 40);
  }
  // Limited before narrowing: a value held at 2^40 would become 0 if cut to 32 bits first. With
  // max 254, "1F" gives 31 and "FF" gives 254.
  return static_cast<std::int32_t>(std::min<std::int64_t>(v, max));
}

bool EditsInPlace(int col, std::uint8_t type) {
  const auto t = static_cast<CueType>(type);
  switch (col) {
    case TimeColumn:
    case GapColumn:
    case CommentColumn: return true;
    case ParamColumn:
      return IsRateType(t) || t == CueType::Tray || t == CueType::Ctrl || t == CueType::Back || t == CueType::Next ||
             t == CueType::Volt || t == CueType::Zoom;
    case LevelColumn: return t == CueType::Ctrl;
    default: return false;
  }
}

std::string EditMask(int col, std::uint8_t type, bool timeFormatSeconds) {
  const auto t = static_cast<CueType>(type);
  switch (col) {
    case TimeColumn: return timeFormatSeconds ? "00000.00" : "00:00.00";
    case ParamColumn:
      if (IsRateType(t)) return "00.0";
      if (t == CueType::Tray || t == CueType::Back || t == CueType::Next || t == CueType::Zoom) return " 00";
      // The mask letter A also admits G to Z, which ParseHexField skips, so "4G" is read as 4.
      if (t == CueType::Ctrl) return " AA";
      if (t == CueType::Volt) return " 0.0";
      return "";
    case LevelColumn: return " AA";
    case GapColumn: return "00.00";
    default: return "";
  }
}

std::optional<std::string> StartText(const CueTable& table, int col, int row, bool timeFormatSeconds) {
  const CueRecord& cue = table[static_cast<std::size_t>(row)];
  switch (col) {
    case TimeColumn: return FormatTime(cue.Time, timeFormatSeconds);
    // The editor starts from what the cell shows; the level is typed as a
    // data byte whatever the type.
    case ParamColumn:
      if (!EditsInPlace(ParamColumn, cue.Type)) return std::nullopt;
      return ParamText(cue);
    case LevelColumn: return DataByteText(cue.Level);
    case GapColumn: return GapText(table, row);
    case CommentColumn: return CommentText(cue);
    default: return std::nullopt;
  }
}

// The time format is held by reference, so a later switch applies to the next mask or text without
// telling this object. The table, grid, remembered values, format flag and recorder must all
// outlive it.
CellEditing::CellEditing(CueTable& table, GridRefresh& grid, RememberedValues& remembered,
                         const bool& timeFormatSeconds, SlideNumberFn slideNumber, StepRecorder* steps)
    : table_(table),
      grid_(grid),
      remembered_(remembered),
      timeFormatSeconds_(timeFormatSeconds),
      slideNumber_(std::move(slideNumber)),
      steps_(steps) {}

std::string CellEditing::GetEditMask(int col, int row) const {
  return EditMask(col, table_[static_cast<std::size_t>(row)].Type, timeFormatSeconds_);
}

std::optional<std::string> CellEditing::GetEditText(int col, int row) {
  // Held before Commit, so that cancelling also takes back a cue that merely opening the editor
  // made out of the entry row.
  if (steps_ != nullptr) steps_->Hold(StepKind::CellEdit);
  std::optional<std::string> text = StartText(table_, col, row, timeFormatSeconds_);
  Commit();
  return text;
}

void CellEditing::Commit() {
  table_.CommitEntryRow();
  table_.SetModified(true);
}

void CellEditing::SetEditText(int col, int row, std::string_view s) {
  const int n = table_.CueCount();
  if (row < 0 || row > n) return;
  CueRecord& cue = table_[static_cast<std::size_t>(row)];
  const auto t = cue.type();
  switch (col) {
    case TimeColumn: {
      const ShowTime typed = ParseTime(s, timeFormatSeconds_);
      // Clamping between the neighbours keeps the table ordered by time without a sort. Times
      // count steps of 0.05 s: with neighbours at 10.00 s (200) and 20.00 s (400), a typed 25.00 s
      // becomes 400.
      const ShowTime low = row > 0 ? table_[row - 1].Time : 0;
      const ShowTime high = row + 1 >= n ? MaxShowTime : table_[row + 1].Time;
      cue.Time = Clamp(typed, low, high);
      grid_.RefreshCell(row, TimeColumn);
      grid_.RefreshCell(row, GapColumn);
      // A gap is the distance to the next cue, so moving this cue also changes the gap of the row
      // above.
      if (row > 0) grid_.RefreshCell(row - 1, GapColumn);
      break;
    }
    case ParamColumn:
      if (IsRateType(t)) {
        const std::int32_t i = ParseWholePart(s);
        const std::int32_t f = ParseFractionPart(s);
        // Param counts half seconds: "1.5" gives 5 / 5 + 2 * 1 = 3. The 0.2 s rate lies between
        // two steps and has its own code, which a typed 0.2, 0.3 or 0.4 selects.
        if (i == 0 && f >= 2 && f <= 4) {
          cue.Param = RateTwoTenths;
        } else {
          // The mask allows two digits; a longer text cannot reach the 0.2 s code.
          cue.Param = static_cast<std::uint8_t>(std::min(f / 5 + 2 * i, 199));
        }
      } else if (t == CueType::Tray || t == CueType::Back || t == CueType::Next) {
        cue.Param = static_cast<std::uint8_t>(ParseBounded(s, 80));
      } else if (t == CueType::Volt || t == CueType::Zoom) {
        cue.Param = static_cast<std::uint8_t>(ParseBounded(s, 99));
      } else if (t == CueType::Ctrl) {
        cue.Param = static_cast<std::uint8_t>(ParseHexField(s, 254));
      }
      break;
    case LevelColumn: cue.Level = static_cast<std::uint8_t>(ParseHexField(s, 254)); break;
    case GapColumn: {
      if (row >= n) break;  // the entry row has no gap
      const std::int32_t i = ParseWholePart(s);
      const std::int32_t f = ParseFractionPart(s);
      // In steps of 0.05 s, rounded down: "2.53" gives 53 / 5 + 20 * 2 = 50.
      const std::int32_t g = f / 5 + 20 * i;
      const ShowTime base = cue.Time;
      if (row + 1 == n) {
        // The gap of the last cue makes the next cue.
        table_.EntryRow().Time = base;
        table_.CommitEntryRow();
      }
      // Read again, since the commit above may have added a cue.
      const int count = table_.CueCount();
      if (row + 1 < count) {
        // The later cues shift by the same d, so the gaps between them stay. Cue at 200, next at
        // 400, new gap 50: d is 150 and the followers move 150 earlier. A negative d moves them
        // later.
        const std::int32_t d = table_[row + 1].Time - (base + g);
        for (int k = row + 1; k < count; ++k) table_[k].Time -= d;
      }
      grid_.RefreshTimesFrom(row + 1);
      grid_.RefreshAllGaps();
      break;
    }
    case CommentColumn: {
      // Converted first, so the length limit counts one byte per character. The blanks overwrite
      // what is left of a longer earlier comment.
      const std::string ansi = Utf8ToWindows1252(s);
      for (std::size_t k = 0; k < CommentLength; ++k) cue.Comment[k] = k < ansi.size() ? ansi[k] : ' ';
      break;
    }
    default: break;
  }
  Commit();
}

void CellEditing::EditorClosed() {
  if (steps_ != nullptr) steps_->Release();
}

bool CellEditing::CancelEdit() {
  if (steps_ == nullptr) return false;
  std::optional<TableChange> change = steps_->TakeHeld();
  if (!change) return false;
  change->Revert(table_);
  return true;
}

bool CellEditing::KeyPress(int col, int row, char key) {
  const int n = table_.CueCount();
  if (row < 0 || row > n) return false;
  // Lives until return, so the key's change and the commit belong to one step.
  StepScope step(steps_, StepKind::TypeKey);
  CueRecord& cue = table_[static_cast<std::size_t>(row)];
  if (EditsInPlace(col, cue.Type)) return false;
  const char k = Upper(key);
  bool moveRight = false;

  if (col != CommentColumn) {
    if (k == '*') cue.Flags ^= BlockMark;
    if (k == 'X') cue.Flags ^= WaitMark;
    const bool rMeansType = col == TypeColumn || (col == TargetColumn && cue.type() == CueType::Ctrl);
    if (k == 'R' && !rMeansType) cue.Flags ^= RelativeMark;
  }
  if (col == TypeColumn) {
    moveRight = TypeKey(cue, row, k);
  } else if (col == TargetColumn) {
    TargetKey(cue, row, k);
  } else if (col == ParamColumn && cue.type() == CueType::Puls) {
    // The chosen digit is also remembered and becomes the proposal when a later cue is turned into
    // PULS.
    if (auto p = PulseIndex(k)) cue.Param = remembered_.LastPulseParam = *p;
  } else if (col == LevelColumn && cue.type() == CueType::Puls) {
    if (auto p = PulseIndex(k)) cue.Level = remembered_.LastPulseLevel = *p;
  } else if (col == LevelColumn && cue.type() == CueType::Fade) {
    std::optional<std::uint8_t> level;
    if (k >= '1' && k <= '9') level = static_cast<std::uint8_t>(k - '0');
    // Levels count tens of percent, so the digit 0 stands for 100 %; S sets zero.
    if (k == '0') level = 10;
    if (k == 'S') level = 0;
    if (level) cue.Level = remembered_.LastFadeLevel = *level;
  }
  grid_.RefreshCell(row, col);
  Commit();
  return moveRight;
}

bool CellEditing::TypeKey(CueRecord& cue, int row, char k) {
  const CueType before = cue.type();
  std::optional<CueType> letter = TypeOfLetter(k);
  CueType after = before;
  if (letter) after = *letter;
  if (k == BackspaceKey) after = CueType::Blank;
  cue.Type = static_cast<std::uint8_t>(after);
  if ((before == CueType::Ctrl) != (after == CueType::Ctrl)) {
    // A projector mask and a protocol index do not mean the same thing.
    cue.Target = 0;
    grid_.RefreshCell(row, TargetColumn);
  }
  // Backspace ends here: the type is blank, but Param and Level stay as they were.
  if (!letter) return false;
  // Outside the test below, so F on a cue that is already FADE also resets its level.
  if (after == CueType::Fade) cue.Level = remembered_.LastFadeLevel;
  // Pressing the same letter again keeps Param, and so does a change between two rate types, where
  // the rate still applies.
  if (after != before && !(IsRateType(before) && IsRateType(after))) {
    switch (after) {
      case CueType::Altn:
      case CueType::Diss:
      case CueType::Fade: cue.Param = remembered_.LastRate; break;
      case CueType::Puls: cue.Param = remembered_.LastPulseParam; break;
      case CueType::Ctrl: cue.Param = remembered_.LastCtrlData; break;
      case CueType::Back:
      case CueType::Next: cue.Param = 1; break;
      default: cue.Param = 0; break;
    }
    switch (after) {
      case CueType::Puls: cue.Level = remembered_.LastPulseLevel; break;
      case CueType::Fade: cue.Level = remembered_.LastFadeLevel; break;
      default: cue.Level = 0; break;
    }
  }
  grid_.RefreshCell(row, ParamColumn);
  grid_.RefreshCell(row, LevelColumn);
  return true;
}

void CellEditing::TargetKey(CueRecord& cue, int row, char k) {
  if (cue.type() == CueType::Ctrl) {
    if (k == 'A') cue.Target = 1;
    if (k == 'E') cue.Target = 2;
    if (k == 'R') cue.Target = 3;
    if (k == BackspaceKey) cue.Target = 0;
    return;
  }
  if (k >= 'A' && k <= 'P') ToggleTarget(row, k - 'A');
  if (k == BackspaceKey) cue.Target = 0;
}

void CellEditing::ToggleTarget(int row, int bit) {
  if (row < 0 || row > table_.CueCount() || bit < 0 || bit > 15) return;
  CueRecord& cue = table_[static_cast<std::size_t>(row)];
  cue.Target ^= static_cast<std::uint16_t>(1u << bit);
  // Compares with the bit just toggled, so clearing one of two projectors proposes nothing.
  if (cue.Target == (1u << bit) && cue.type() == CueType::Tray) {
    const std::uint8_t slide = slideNumber_ ? slideNumber_(bit) : 0;
    // Positions run 0..80, so slide 80 wraps to 0; without a slide source the proposal is 1.
    cue.Param = static_cast<std::uint8_t>((slide + 1) % 81);
    grid_.RefreshCell(row, ParamColumn);
  }
}

}  // namespace lumora
