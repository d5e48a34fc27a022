/*
 * Drives the controller's timecode generation and converts the dialog's texts to ShowTime steps of
 * 50 ms. RememberClock and RestoreClock bracket the whole dialog; in between, Reset sets the
 * defaults, Start limits the times and has the controller begin, and Tick, called once a second,
 * ends the run through Stop.
 */
#include "controller/timecode_format.h"
#include "show/show_time.h"

namespace lumora {

namespace {

// The digits of text[from, from + n) as a number, non-digits skipped.
std::int32_t DigitsIn(std::string_view text, std::size_t from, std::size_t n) {
  std::int32_t v = 0;
  for (std::size_t i = from; i < from + n && i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

FormatFields FormatFieldsFor(bool time_format_seconds) {
  if (time_format_seconds) return {"99999.99", "00000.00", "07200.00", 144000};
  return {"99:99.99", "00:00.00", "60:00.00", 72000};
}

ShowTime ParseFormatField(std::string_view text, bool time_format_seconds) {
  if (time_format_seconds) {
    std::size_t point = text.find('.');
    // Cutting at eight characters keeps the product below within 32 bits: 99999999 * 20 is
    // 1999999980. As an example, "00012.37" gives 12 * 20 + 37 / 5 = 247.
    std::size_t whole = point == std::string_view::npos ? text.size() : point;
    // Five digits at most, as the mask has them: no overflow.
    std::int32_t seconds = DigitsIn(text, 0, whole < 8 ? whole : 8);
    std::int32_t hundredths = point == std::string_view::npos ? 0 : DigitsIn(text, point + 1, 2);
    return seconds * 20 + hundredths / 5;
  }
  // The fields sit at fixed columns: "02:05.50" gives 2400 + 100 + 10 = 2510.
  return DigitsIn(text, 0, 2) * 1200 + DigitsIn(text, 3, 2) * 20 + DigitsIn(text, 6, 2) / 5;
}

const char* FormatDlgCaption(UiLanguage lang) {
  return PickText(lang, "Formatiere TimeCode", "Generate TimeCode", "Formatteren tijdkode");
}
const char* FormatDlgTo(UiLanguage lang) { return PickText(lang, "bis", "to", "tot"); }
const char* FormatDlgCancel(UiLanguage lang) { return PickText(lang, "Abbruch", "Cancel", "Annuleer"); }

ClockBefore RememberClock(FormatClock& clock) {
  return {clock.ClockRunning(), ShowTimeOfCounter(clock.ReadCounter()), clock.CurrentClockSource()};
}

void RestoreClock(FormatClock& clock, const ClockBefore& before) {
  clock.SetClockSource(before.Source);
  clock.SetClock(before.Time);
  // Last, so a clock that was running goes on from the restored time.
  clock.SetClockRunning(before.Running);
}

void TimecodeGeneration::Reset(bool time_format_seconds) {
  running_ = false;
  from_ = 0;
  to_ = FormatFieldsFor(time_format_seconds).To;
  position_ = 0;
}

void TimecodeGeneration::Start() {
  running_ = true;
  // from_ comes first because the lower limit of to_ builds on it: 100 to 105 becomes 100 to 120.
  from_ = Clamp(from_, 0, FormatFromMax);
  to_ = Clamp(to_, from_ + FormatMinLength, MaxShowTime);
  position_ = from_;
  clock_.SetClock(from_);
  clock_.SetClockSource(ClockSourceTcInt);
  SendTimecodeStart(link_, from_);
}

void TimecodeGeneration::Stop() {
  clock_.SetClockSource(ClockSourceTcInt);
  running_ = false;
  SendTimecodeStop(link_);
}

bool TimecodeGeneration::Tick(std::uint16_t hardware_type) {
  if (!running_) return false;
  if (hardware_type == 7 || hardware_type == 8) {
    position_ = ShowTimeOfCounter(clock_.ReadCounter());
  } else {
    position_ += 20;
  }
  if (position_ >= to_) {
    Stop();
    return true;
  }
  return false;
}

// A tick can carry position_ past to_, so the gauge needs the limit.
ShowTime TimecodeGeneration::GaugeValue() const { return Clamp(position_, from_, to_); }

}  // namespace lumora
