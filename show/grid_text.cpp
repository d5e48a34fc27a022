#include "show/grid_text.h"

#include "show/charset.h"
#include "show/number_text.h"
#include "show/show_time.h"

namespace lumora {

namespace {

template <typename... Args>
std::string Format(const char* fmt, Args... args) {
  return NumberText(fmt, args...);
}

template <std::size_t N>
std::string Lookup(const std::array<std::string_view, N>& names, unsigned index) {
  return index < N ? std::string(names[index]) : std::string();
}

}  // namespace

std::string TargetText(const CueRecord& r) {
  if (r.type() == CueType::Ctrl) return Lookup(ControlNames, r.Target);
  std::string letters;
  for (int n = 0; n < 16; ++n) {
    if (r.Target & (1u << n)) letters += static_cast<char>('A' + n);
  }
  return letters;
}

std::string ParamText(const CueRecord& r) {
  if (IsRateType(r.type())) {
    // Shown in seconds.
    const int v = RateTenths(r.Param);
    return Format("%2d.%1d", v / 10, v % 10);
  }
  switch (r.type()) {
    case CueType::Puls: return Lookup(PulseLengthNames, r.Param);
    case CueType::Tray:
    case CueType::Back:
    case CueType::Next:
    case CueType::Zoom: return Format(" %2.2d", int{r.Param});
    case CueType::Ctrl: return DataByteText(r.Param);
    case CueType::Volt: return Format(" %1d.%1d", r.Param / 10, r.Param % 10);
    default: return {};
  }
}

std::string LevelText(const CueRecord& r) {
  switch (r.type()) {
    case CueType::Fade: return Lookup(FadeLevelNames, r.Level);
    case CueType::Puls: return Lookup(PulseLengthNames, r.Level);
    case CueType::Ctrl: return DataByteText(r.Level);
    default: return {};
  }
}

std::string DataByteText(std::uint8_t value) { return Format(" %2.2X", unsigned{value}); }

std::string GapText(const CueTable& table, int row) {
  if (row < 0 || row + 1 >= table.CueCount()) return "     ";
  // A signed 32-bit difference: records loaded from a file may hold any
  // time, and a difference beyond 32 bits wraps (taken unsigned, where
  // wrapping is defined).
  const auto d = static_cast<std::int32_t>(static_cast<std::uint32_t>(table[row + 1].Time) -
                                           static_cast<std::uint32_t>(table[row].Time));
  if (d >= 2000) return "**.**";
  return Format("%2.2d.%2.2d", d / 20, (d % 20) * 5);
}

std::string CommentText(const CueRecord& r) {
  std::size_t len = 0;
  while (len < r.Comment.size() && r.Comment[len] != '\0') ++len;
  // A control character (tab, line feed, escape...) would break a row of
  // lmrtool dump or reach the terminal, and shows as a box in the grid: it
  // is shown as its control picture (U+2400 plus the code, DEL as U+2421).
  // Only the text shown changes; the record keeps its bytes.
  std::string out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= len; ++i) {
    const auto c = i < len ? static_cast<unsigned char>(r.Comment[i]) : 0u;
    if (i < len && c >= 0x20 && c != 0x7F) continue;
    out += Windows1252ToUtf8(std::string_view(r.Comment.data() + start, i - start));
    start = i + 1;
    if (i == len) break;
    const char32_t picture = c == 0x7F ? 0x2421 : 0x2400 + c;
    out += static_cast<char>(0xE0 | (picture >> 12));
    out += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (picture & 0x3F));
  }
  return out;
}

std::string CellText(const CueTable& table, int row, int col, bool timeFormatSeconds) {
  if (row < 0 || row > table.CueCount()) return {};
  const CueRecord& r = table[row];
  switch (col) {
    case WaitMarkColumn: return r.has(WaitMark) ? "X" : "";
    case TimeColumn: return FormatTime(r.Time, timeFormatSeconds);
    case RelativeMarkColumn: return r.has(RelativeMark) ? "R" : "";
    case TypeColumn: return Lookup(CueTypeNames, r.Type);
    case TargetColumn: return TargetText(r);
    case ParamColumn: return ParamText(r);
    case LevelColumn: return LevelText(r);
    case GapColumn: return GapText(table, row);
    case CommentColumn: return CommentText(r);
    case LineNumberColumn: return Format("%4.4d", row);
    case BlockMarkColumn: return r.has(BlockMark) ? "*" : "";
    default: return {};
  }
}

char FormKeyPress(int col, char key) {
  if (key == ',' && (col == TimeColumn || col == ParamColumn || col == LevelColumn || col == GapColumn)) return '.';
  return key;
}

std::string CueCountText(std::uint16_t count) { return Format("[%4.4d]", int{count}); }

}  // namespace lumora
