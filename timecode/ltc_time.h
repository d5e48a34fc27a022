// LTC time values: the frame rates a timecode signal can carry, the
// HH:MM:SS:FF labels on its frames and the real time they stand for.
//
// A label is counted as frames since midnight. At 24, 25 and 30 fps that is
// plain arithmetic; 29.97 drop frame skips the labels 00 and 01 at the start
// of every minute except each tenth, so that the labels keep pace with the
// clock on the wall while the frames run 0.1 % slow.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumora {

enum class LtcRate { Fps24, Fps25, Fps2997Df, Fps30 };

// What the user chose in LtcFps / --ltc-fps: a rate, or "auto" (take the
// signal's).
struct LtcFpsSetting {
  bool Auto = true;
  LtcRate Rate = LtcRate::Fps25;
};

// "auto", "24", "25", "29.97df" (also "29.97"), "30"; nullopt otherwise.
std::optional<LtcFpsSetting> ParseLtcFps(std::string_view text);
// The setting's text as the user types it.
const char* LtcRateName(LtcRate rate);
// Labels per second (24, 25, 30, 30).
int LtcNominalFps(LtcRate rate);
// Frames per second in real time (29.97 is 30000/1001).
double LtcFramesPerSecond(LtcRate rate);
bool LtcDropFrame(LtcRate rate);

struct LtcLabel {
  int Hours = 0, Minutes = 0, Seconds = 0, Frames = 0;
  bool operator==(const LtcLabel&) const = default;
};

// "HH:MM:SS:FF" (';' or '.' before FF also taken, as drop-frame labels are
// often written). Range-checked against the rate: frames below its fps, and
// no dropped label for 29.97 df. nullopt when not a label.
std::optional<LtcLabel> ParseLtcLabel(std::string_view text, LtcRate rate);
// Range check without a rate: only the frame limit of 30 fps.
std::optional<LtcLabel> ParseLtcLabel(std::string_view text);
std::string FormatLtcLabel(const LtcLabel& label, LtcRate rate);

// Frames per 24 hours at the rate; labels wrap there.
std::int64_t LtcFramesPerDay(LtcRate rate);
// The label's frame number since midnight; for drop frame the dropped
// labels have no number (they are counted as the next label that exists).
std::int64_t LtcFrameNumber(const LtcLabel& label, LtcRate rate);
// The label of a frame number (taken modulo a day).
LtcLabel LtcLabelOf(std::int64_t frame, LtcRate rate);
// Milliseconds of real time from midnight to the start of the frame.
double LtcFrameMs(std::int64_t frame, LtcRate rate);

}  // namespace lumora
