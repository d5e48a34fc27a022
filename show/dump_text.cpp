/*
 * Writes the cue table as tab-separated text through CellText and parses such text back into a
 * list of records, without touching a table. ReadDumpText splits the text into lines, sets a count
 * line at the end aside and hands the other lines to ParseRow, which gives the fields to one
 * parser per column. A parser only returns false on bad input; ParseRow turns that into the
 * column's error, and ReadDumpText adds the line number and drops the cues read so far.
 * DumpReadErrorText needs the same text again to quote that line. Both directions share the grid's
 * name tables.
 */
#include "show/dump_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "show/charset.h"
#include "show/grid_text.h"
#include "show/show_time.h"

namespace lumora {

// CellText gives empty texts for rows outside 0..CueCount, so such a row still yields a line, of
// ten tabs. With last < first the result is empty.
std::string DumpRows(const CueTable& table, int first, int last, bool timeFormatSeconds) {
  std::string out;
  for (int row = first; row <= last; ++row) {
    for (int col = 0; col < GridColumnCount; ++col) {
      if (col > 0) out += '\t';
      out += CellText(table, row, col, timeFormatSeconds);
    }
    out += '\n';
  }
  return out;
}

// Taking CueCount as the last row brings in the entry row, so an empty show gives two lines, the
// blank row and "[0000]".
std::string DumpShow(const CueTable& table, bool timeFormatSeconds) {
  return DumpRows(table, 0, table.CueCount(), timeFormatSeconds) + CueCountText(table.CueCount()) + '\n';
}

namespace {

// Tabs stay, since they separate fields. The result is a view into the caller's text, which has to
// outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool SameLetters(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal with three iterators would run past the end of
  // a shorter b. The casts are needed because toupper is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The index of a trimmed name in one of the grid's name tables.
template <std::size_t N>
bool FindName(const std::array<std::string_view, N>& names, std::string_view s, int& index) {
  for (std::size_t i = 0; i < N; ++i) {
    // The table names carry padding for the grid ("UNP ", " 0.1"), so they are trimmed here, and s
    // must come in trimmed. An empty s matches an all-blank name: type 0 in CueTypeNames, protocol
    // 0 in ControlNames.
    if (SameLetters(Trim(names[i]), s)) {
      index = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

bool AllDigits(std::string_view s) {
  // Empty text is not a number, so callers that allow a missing part test for that first.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number of at most 255 in the given base.
bool ParseByte(std::string_view s, int base, int& value) {
  if (s.empty() || s.size() > 3) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  // from_chars stops at the first character it cannot use, so the end check refuses "1x". It also
  // takes a minus sign, hence the lower bound. Three hex digits can reach FFF (4095), hence the
  // upper one.
  return ec == std::errc() && end == s.data() + s.size() && value >= 0 && value <= 255;
}

// "w.t" with one decimal: the value in tenths.
bool ParseTenths(std::string_view s, int& tenths) {
  const auto dot = s.find('.');
  // The dot must be the last character but one, so "3" and "3.25" are both refused.
  if (dot == std::string_view::npos || dot + 2 != s.size()) return false;
  const auto whole = s.substr(0, dot);
  const auto tenth = s.substr(dot + 1);
  int w = 0;
  if (!whole.empty() && !ParseByte(whole, 10, w)) return false;
  if (!AllDigits(tenth)) return false;
  // "12.5" gives 12 * 10 + 5 = 125, and ".5" gives 5 because w stays 0.
  tenths = w * 10 + (tenth[0] - '0');
  return true;
}

bool ParseCount(std::string_view s, std::int64_t limit, std::int64_t& value) {
  // Ten digits at most keep the sum far inside 64 bits, so the limit can be tested after the loop.
  // value is overwritten even when the limit refuses it.
  if (!AllDigits(s) || s.size() > 10) return false;
  value = 0;
  for (char c : s) value = value * 10 + (c - '0');
  return value <= limit;
}

// Either time form: "m:ss.hh" or "sssss.hh" (hundredths optional),
// hundredths cut to the 1/20 s step as the grid's editor does.
bool ParseDumpTime(std::string_view s, ShowTime& t) {
  std::string_view whole = s;
  std::string_view hundredths;
  const auto dot = s.find('.');
  if (dot != std::string_view::npos) {
    whole = s.substr(0, dot);
    hundredths = s.substr(dot + 1);
    // Exactly two digits are asked for, as "5.5" could be read as 5 or 50 hundredths.
    if (hundredths.size() != 2 || !AllDigits(hundredths)) return false;
  }
  std::int64_t seconds = 0;
  const auto colon = whole.find(':');
  if (colon != std::string_view::npos) {
    std::int64_t minutes = 0;
    std::int64_t secs = 0;
    const auto m = Trim(whole.substr(0, colon));
    const auto sec = whole.substr(colon + 1);
    // Only the minutes may have blanks around them. The seconds need two digits and stop at 59, so
    // "1:5" and "1:75" are refused.
    if (!ParseCount(m, 1000000, minutes) || sec.size() != 2 || !ParseCount(sec, 59, secs)) return false;
    seconds = minutes * 60 + secs;
  } else if (!ParseCount(whole, 1000000000, seconds)) {
    return false;
  }
  // "1:05.27" is 65 s, so 65 * 20 = 1300 steps, plus 27 / 5 = 5, gives 1305. The sum is made in 64
  // bits because the seconds form allows values whose steps exceed 32 bits.
  const std::int64_t steps = seconds * 20 + (hundredths.empty() ? 0 : std::stoi(std::string(hundredths)) / 5);
  if (steps > INT32_MAX) return false;
  t = static_cast<ShowTime>(steps);
  return true;
}

bool ParseTarget(CueType type, std::string_view s, std::uint16_t& target) {
  // A CTRL cue keeps a protocol number in Target where the other types keep a bit per projector,
  // so the type must be known before this is called.
  if (type == CueType::Ctrl) {
    int protocol = 0;
    if (!FindName(ControlNames, s, protocol)) return false;
    target = static_cast<std::uint16_t>(protocol);
    return true;
  }
  target = 0;
  for (char c : s) {
    const int n = std::toupper(static_cast<unsigned char>(c)) - 'A';
    if (n < 0 || n >= 16) return false;
    // A is bit 0 and P is bit 15. Order and repeats do not matter: "CA" and "ACA" both give 5.
    // Empty text leaves 0, no projector.
    target = static_cast<std::uint16_t>(target | (1u << n));
  }
  return true;
}

bool ParseParam(CueType type, std::string_view s, std::uint8_t& param) {
  int v = 0;
  // An empty cell is accepted for every type, also for those that show no parameter; only text in
  // such a cell is an error.
  if (s.empty()) {
    param = 0;
    return true;
  }
  switch (type) {
    case CueType::Altn:
    case CueType::Diss:
    case CueType::Fade:
      // Shown in seconds (RateTenths).
      if (!ParseTenths(s, v)) return false;
      // The record holds a rate parameter, not tenths of a second. A negative result means that
      // there is no parameter for this time.
      v = RateParamOfTenths(v);
      if (v < 0) return false;
      break;
    case CueType::Puls:
      if (!FindName(PulseLengthNames, s, v)) return false;
      break;
    case CueType::Tray:
    case CueType::Back:
    case CueType::Next:
    case CueType::Zoom:
      if (!ParseByte(s, 10, v)) return false;
      break;
    case CueType::Ctrl:
      if (!ParseByte(s, 16, v)) return false;
      break;
    case CueType::Volt:
      // Volts are stored as tenths in one byte, so "25.5" is the highest value that fits.
      if (!ParseTenths(s, v) || v > 255) return false;
      break;
    default: return false;  // the type shows no parameter
  }
  param = static_cast<std::uint8_t>(v);
  return true;
}

// Works like ParseParam, with the level's own types. A name is stored as its place in the table:
// for FADE, "STP" gives 0 and "50" gives 5; for PULS, ".05" gives 10.
bool ParseLevel(CueType type, std::string_view s, std::uint8_t& level) {
  int v = 0;
  if (s.empty()) {
    level = 0;
    return true;
  }
  switch (type) {
    case CueType::Fade:
      if (!FindName(FadeLevelNames, s, v)) return false;
      break;
    case CueType::Puls:
      if (!FindName(PulseLengthNames, s, v)) return false;
      break;
    case CueType::Ctrl:
      if (!ParseByte(s, 16, v)) return false;
      break;
    default: return false;
  }
  level = static_cast<std::uint8_t>(v);
  return true;
}

// The comment as UTF-8 with control pictures back to Windows-1252 bytes,
// padded with blanks.
bool ParseComment(std::string_view s, std::array<char, CommentLength>& comment) {
  // bytes collects the result piece by piece: the plain text between two control pictures goes
  // through the character set conversion, and each picture becomes its single control byte. start
  // marks where the pending plain text begins.
  std::string bytes;
  std::size_t start = 0;
  // Control pictures are three bytes, E2 90 80..A1 (U+2400..U+2421).
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    const auto b2 = static_cast<unsigned char>(s[i + 2]);
    if (b0 != 0xE2 || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) continue;
    // The three bytes carry 4, 6 and 6 bits: E2 90 89 gives U+2409, which becomes byte 09, a tab.
    const char32_t cp = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    // U+2400 stays a plain character: a NUL would end the comment.
    if (cp <= 0x2400 || cp > 0x2421 || cp == 0x2420) continue;
    bytes += Utf8ToWindows1252(s.substr(start, i - start));
    bytes += static_cast<char>(cp == 0x2421 ? 0x7F : cp - 0x2400);
    start = i + 3;
    // Together with the loop's own step this moves past all three bytes of the picture.
    i += 2;
  }
  bytes += Utf8ToWindows1252(s.substr(start));
  // A NUL ends a comment, so one typed into the text could not come back.
  if (bytes.size() > CommentLength || bytes.find('\0') != std::string::npos) return false;
  // The length was tested on the converted bytes, so an umlaut counts as one and the copy cannot
  // leave the array.
  comment.fill(' ');
  std::copy(bytes.begin(), bytes.end(), comment.begin());
  return true;
}

// n tabs give n + 1 fields, empty ones included, so an empty line gives one empty field. The
// fields are views into line.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const auto tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return fields;
}

DumpReadError ParseRow(std::string_view line, CueRecord& r) {
  // Done before splitting: when the comment is the last field of a CR LF line, the CR would
  // otherwise become part of it.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  auto fields = SplitFields(line);
  if (fields.size() > static_cast<std::size_t>(GridColumnCount)) return DumpReadError::FieldCount;
  fields.resize(GridColumnCount);
  const auto field = [&](int col) { return Trim(fields[col]); };

  // Starting from a blank cue gives the parts that no column sets a defined value. The gap and
  // line number columns are never looked at, since both follow from the other rows and the
  // position.
  r = BlankCue();
  const auto wait = field(WaitMarkColumn);
  if (SameLetters(wait, "X")) {
    r.Flags |= WaitMark;
  } else if (!wait.empty()) {
    return DumpReadError::BadWaitMark;
  }
  if (!ParseDumpTime(field(TimeColumn), r.Time)) return DumpReadError::Time;
  const auto relative = field(RelativeMarkColumn);
  if (SameLetters(relative, "R")) {
    r.Flags |= RelativeMark;
  } else if (!relative.empty()) {
    return DumpReadError::BadRelativeMark;
  }
  int type = 0;
  // The type is read before target, parameter and level because each of those is parsed according
  // to it. An empty field is type 0.
  if (!FindName(CueTypeNames, field(TypeColumn), type)) return DumpReadError::Type;
  r.Type = static_cast<std::uint8_t>(type);
  if (!ParseTarget(r.type(), field(TargetColumn), r.Target)) return DumpReadError::Target;
  if (!ParseParam(r.type(), field(ParamColumn), r.Param)) return DumpReadError::Param;
  if (!ParseLevel(r.type(), field(LevelColumn), r.Level)) return DumpReadError::Level;
  // The comment is passed untrimmed, as leading blanks belong to it and count towards its length.
  if (!ParseComment(fields[CommentColumn], r.Comment)) return DumpReadError::Comment;
  const auto block = field(BlockMarkColumn);
  if (block == "*") {
    r.Flags |= BlockMark;
  } else if (!block.empty()) {
    return DumpReadError::BadBlockMark;
  }
  return DumpReadError::None;
}

// "[0012]" with any number of digits: the count line of a whole dump.
bool IsCountLine(std::string_view line, std::int64_t& count) {
  line = Trim(line);
  // Three characters are the shortest form, "[0]". A number above the limit makes this no count
  // line; the line is then read as a row and fails on its wait mark.
  return line.size() >= 3 && line.front() == '[' && line.back() == ']' &&
         ParseCount(line.substr(1, line.size() - 2), 1000000, count);
}

}  // namespace

DumpReadResult ReadDumpText(std::string_view text) {
  DumpReadResult result;
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // A newline at the very end starts no further line. Blank lines at the end are dropped below,
  // but one between rows fails for want of a time.
  while (start < text.size()) {
    const auto nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
  const auto fail = [&](DumpReadError e, std::size_t index) {
    result.Error = e;
    result.ErrorLine = static_cast<int>(index) + 1;
    // A caller never gets part of a text: after an error the list is empty.
    result.Cues.clear();
    return result;
  };
  if (lines.empty()) return fail(DumpReadError::Empty, 0);

  std::int64_t count = 0;
  std::size_t rows = lines.size();
  // Only the last line can be the count line. Without one, each row is taken as a cue, even a
  // blank one.
  if (IsCountLine(lines.back(), count)) {
    result.WholeShow = true;
    --rows;
  }
  for (std::size_t i = 0; i < rows; ++i) {
    CueRecord r;
    const auto e = ParseRow(lines[i], r);
    if (e != DumpReadError::None) return fail(e, i);
    result.Cues.push_back(r);
  }
  if (result.WholeShow) {
    // The last row is the entry row, blank in every dump of a show.
    if (result.Cues.empty()) return fail(DumpReadError::CountMismatch, rows);
    if (!IsBlankRecord(result.Cues.back())) return fail(DumpReadError::EntryRow, rows - 1);
    result.Cues.pop_back();
    // A show of three cues has five lines: rows is 4, the entry row is popped, and the 3 cues left
    // must equal the count.
    if (static_cast<std::int64_t>(result.Cues.size()) != count) return fail(DumpReadError::CountMismatch, rows);
  }
  if (result.Cues.size() > MaxCueCount) return fail(DumpReadError::TooManyCues, MaxCueCount);
  return result;
}

// text must be the one ReadDumpText was given, since only the line number is kept in the result. A
// result without error gives an empty string.
std::string DumpReadErrorText(const DumpReadResult& result, std::string_view text, UiLanguage lang) {
  const char* why = "";
  switch (result.Error) {
    case DumpReadError::None: return {};
    case DumpReadError::Empty: why = PickText(lang, "kein Text", "no text", "geen tekst"); break;
    case DumpReadError::FieldCount:
      why = PickText(lang, "mehr als elf Spalten", "more than eleven columns", "meer dan elf kolommen");
      break;
    case DumpReadError::BadWaitMark:
      why = PickText(lang, "keine Warte-Marke (X)", "no wait mark (X)", "geen wachtmarkering (X)");
      break;
    case DumpReadError::Time: why = PickText(lang, "keine Zeit", "no time", "geen tijd"); break;
    case DumpReadError::BadRelativeMark:
      why = PickText(lang, "keine Relativ-Marke (R)", "no relative mark (R)", "geen relatieve markering (R)");
      break;
    case DumpReadError::Type: why = PickText(lang, "kein Befehl", "no cue type", "geen opdracht"); break;
    case DumpReadError::Target: why = PickText(lang, "keine Projektoren", "no projectors", "geen projectoren"); break;
    case DumpReadError::Param:
      why = PickText(lang, "kein Parameter dieses Befehls", "no parameter of this cue type",
                     "geen parameter van deze opdracht");
      break;
    case DumpReadError::Level:
      why = PickText(lang, "kein Wert dieses Befehls", "no level of this cue type", "geen waarde van deze opdracht");
      break;
    case DumpReadError::Comment:
      why = PickText(lang, "Kommentar länger als 20 Zeichen", "comment longer than 20 characters",
                     "commentaar langer dan 20 tekens");
      break;
    case DumpReadError::BadBlockMark:
      why = PickText(lang, "keine Block-Marke (*)", "no block mark (*)", "geen blokmarkering (*)");
      break;
    case DumpReadError::EntryRow:
      why = PickText(lang, "die Zeile vor der Anzahl ist nicht leer", "the row before the count is not blank",
                     "de regel voor het aantal is niet leeg");
      break;
    case DumpReadError::CountMismatch:
      why = PickText(lang, "die Anzahl passt nicht zu den Zeilen", "the count does not match the rows",
                     "het aantal past niet bij de regels");
      break;
    case DumpReadError::TooManyCues:
      why = PickText(lang, "mehr als 2000 Einträge", "more than 2000 cues", "meer dan 2000 regels");
      break;
  }
  // The line itself, so the user sees what was meant.
  std::string_view line;
  std::size_t start = 0;
  // Lines are counted at each '\n' as in ReadDumpText, so the numbers agree.
  for (int n = 1; start <= text.size(); ++n) {
    const auto nl = text.find('\n', start);
    if (n == result.ErrorLine) {
      line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
      break;
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  std::string shown;
  // Tabs become blanks to keep the quoted row readable within the message.
  for (char c : line.substr(0, 40)) shown += (c == '\t' || c == '\r') ? ' ' : c;
  char head[48];
  std::snprintf(head, sizeof head, "%s %d: ", PickText(lang, "Zeile", "line", "regel"), result.ErrorLine);
  std::string out = head;
  out += why;
  if (!Trim(shown).empty()) out += " (\"" + std::string(Trim(shown)) + (line.size() > 40 ? "…" : "") + "\")";
  return out;
}

}  // namespace lumora
