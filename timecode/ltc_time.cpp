/*
 * Converts between rate names, labels and frame numbers counted from midnight. Text goes through
 * Parse, which checks shape and range, and becomes a label; LtcFrameNumber turns that into a plain
 * count, and LtcLabelOf wraps a count into one day and turns it back. LtcNominalFps governs the
 * labels, LtcFramesPerSecond the real time, and the two differ at 29.97 drop frame alone.
 */
#include "timecode/ltc_time.h"

#include <cstdio>

namespace lumora {

std::optional<LtcFpsSetting> ParseLtcFps(std::string_view text) {
  if (text == "auto") return LtcFpsSetting{true, LtcRate::Fps25};
  if (text == "24") return LtcFpsSetting{false, LtcRate::Fps24};
  if (text == "25") return LtcFpsSetting{false, LtcRate::Fps25};
  if (text == "29.97df" || text == "29.97") return LtcFpsSetting{false, LtcRate::Fps2997Df};
  if (text == "30") return LtcFpsSetting{false, LtcRate::Fps30};
  return std::nullopt;
}

const char* LtcRateName(LtcRate rate) {
  switch (rate) {
    case LtcRate::Fps24: return "24";
    case LtcRate::Fps25: return "25";
    case LtcRate::Fps2997Df: return "29.97df";
    case LtcRate::Fps30: return "30";
  }
  return "25";
}

int LtcNominalFps(LtcRate rate) {
  switch (rate) {
    case LtcRate::Fps24: return 24;
    case LtcRate::Fps25: return 25;
    default: return 30;
  }
}

double LtcFramesPerSecond(LtcRate rate) { return rate == LtcRate::Fps2997Df ? 30000.0 / 1001.0 : LtcNominalFps(rate); }

bool LtcDropFrame(LtcRate rate) { return rate == LtcRate::Fps2997Df; }

namespace {

bool Digits(std::string_view text, std::size_t at, int& value) {
  if (at + 2 > text.size()) return false;
  const char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  value = (a - '0') * 10 + (b - '0');
  return true;
}

std::optional<LtcLabel> Parse(std::string_view text, int fps_limit, bool drop_frame) {
  if (text.size() != 11 || text[2] != ':' || text[5] != ':') return std::nullopt;
  const char last = text[8];
  if (last != ':' && last != ';' && last != '.') return std::nullopt;
  LtcLabel l;
  if (!Digits(text, 0, l.Hours) || !Digits(text, 3, l.Minutes) || !Digits(text, 6, l.Seconds) ||
      !Digits(text, 9, l.Frames)) {
    return std::nullopt;
  }
  if (l.Hours > 23 || l.Minutes > 59 || l.Seconds > 59 || l.Frames >= fps_limit) return std::nullopt;
  // Minute 1 has no labels 00 and 01, so 00:01:00;01 is refused, while 00:10:00;01 passes because
  // 10 % 10 is 0.
  if (drop_frame && l.Seconds == 0 && l.Frames < 2 && l.Minutes % 10 != 0) return std::nullopt;
  return l;
}

}  // namespace

std::optional<LtcLabel> ParseLtcLabel(std::string_view text, LtcRate rate) {
  return Parse(text, LtcNominalFps(rate), LtcDropFrame(rate));
}

std::optional<LtcLabel> ParseLtcLabel(std::string_view text) { return Parse(text, 30, false); }

std::string FormatLtcLabel(const LtcLabel& l, LtcRate rate) {
  // Four numbers of at most three characters (-99), three separators and the NUL fill exactly 16
  // bytes; the % 100 keeps that bound even for fields out of range.
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d", l.Hours % 100, l.Minutes % 100, l.Seconds % 100,
                LtcDropFrame(rate) ? ';' : ':', l.Frames % 100);
  return text;
}

// Drop frame: 17982 frames per ten minutes, 1798 in each minute but the
// first of the ten (1800).
constexpr std::int64_t DfTenMinutes = 17982;
constexpr std::int64_t DfMinute = 1798;

std::int64_t LtcFramesPerDay(LtcRate rate) {
  if (LtcDropFrame(rate)) return DfTenMinutes * 6 * 24;
  return static_cast<std::int64_t>(LtcNominalFps(rate)) * 86400;
}

std::int64_t LtcFrameNumber(const LtcLabel& l, LtcRate rate) {
  const std::int64_t fps = LtcNominalFps(rate);
  const std::int64_t minutes = l.Hours * 60 + l.Minutes;
  std::int64_t n = (minutes * 60 + l.Seconds) * fps + l.Frames;
  if (LtcDropFrame(rate)) {
    // Two labels go per minute except each tenth: 00:01:00;02 gives 1802 - 2 = 1800, and
    // 00:10:00;00 gives 18000 - 18 = 17982.
    n -= 2 * (minutes - minutes / 10);
    // A dropped label names the first frame after it.
    if (l.Seconds == 0 && l.Frames < 2 && l.Minutes % 10 != 0) n += 2 - l.Frames;
  }
  return n;
}

LtcLabel LtcLabelOf(std::int64_t frame, LtcRate rate) {
  const std::int64_t day = LtcFramesPerDay(rate);
  frame %= day;
  // The remainder of a negative number is negative or zero in C++, so -1 has to be lifted to the
  // last frame of the day, at 25 fps 2159999 or 23:59:59:24.
  if (frame < 0) frame += day;
  const std::int64_t fps = LtcNominalFps(rate);
  if (LtcDropFrame(rate)) {
    const std::int64_t tens = frame / DfTenMinutes;
    std::int64_t rest = frame % DfTenMinutes;
    // The first minute of ten keeps all its labels; the others lose two.
    std::int64_t skipped = 18 * tens;
    // Frame 1800 is the first past the full minute: 2 * (0 + 1) moves it to 1802, which reads
    // 00:01:00;02; frame 3598 gets 4 and reads 00:02:00;02.
    if (rest >= 1800) skipped += 2 * ((rest - 1800) / DfMinute + 1);
    frame += skipped;
  }
  LtcLabel l;
  l.Frames = static_cast<int>(frame % fps);
  const std::int64_t seconds = frame / fps;
  l.Seconds = static_cast<int>(seconds % 60);
  l.Minutes = static_cast<int>(seconds / 60 % 60);
  l.Hours = static_cast<int>(seconds / 3600 % 24);
  return l;
}

// The frame is not wrapped here: a count beyond one day gives more than a day of milliseconds.
double LtcFrameMs(std::int64_t frame, LtcRate rate) { return static_cast<double>(frame) * 1000.0 / LtcFramesPerSecond(rate); }

}  // namespace lumora
