// Writing a timecode track onto tape: the controller generates timecode
// from a start time (T + six hex digits) until it is told to stop
// ("TFFFFF"). The dialog's fields, their limits, the progress and the
// clock's state around the whole operation live here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/ui_language.h"
#include "controller/controller_commands.h"
#include "controller/show_clock.h"
#include "show/show_time.h"

namespace lumora {

inline constexpr ShowTime FormatFromMax = 1720000;  // 23:53:20.00
inline constexpr ShowTime FormatMinLength = 20;     // one second

// The show clock as the formatting changes and restores it.
class FormatClock : public ShowClock {
 public:
  virtual void SetClockSource(std::uint8_t source) = 0;
  virtual bool ClockRunning() = 0;  // GETCLKON
  virtual void SetClockRunning(bool on) = 0;
};

// The two fields by the time form: edit mask, first texts, first end time.
struct FormatFields {
  const char* Mask;
  const char* FromText;
  const char* ToText;
  ShowTime To;
};
FormatFields FormatFieldsFor(bool time_format_seconds);

// A field's text as a ShowTime (non-digits skipped): seconds form
// "sssss.xx", minutes form "mm:ss.xx"; hundredths truncated to the step.
ShowTime ParseFormatField(std::string_view text, bool time_format_seconds);

// Captions of the dialog.
const char* FormatDlgCaption(UiLanguage lang);
const char* FormatDlgTo(UiLanguage lang);
const char* FormatDlgCancel(UiLanguage lang);

// What the clock was before the dialog, to be put back afterwards.
struct ClockBefore {
  bool Running = false;
  ShowTime Time = 0;
  std::uint8_t Source = 0;
};
ClockBefore RememberClock(FormatClock& clock);
void RestoreClock(FormatClock& clock, const ClockBefore& before);

// One run of the generation, as the dialog drives it.
class TimecodeGeneration {
 public:
  TimecodeGeneration(ControllerLink& link, FormatClock& clock) : link_(link), clock_(clock) {}

  // The dialog is shown: from 0, to the form's first end time.
  void Reset(bool time_format_seconds);
  void SetFrom(ShowTime t) { from_ = t; }
  void SetTo(ShowTime t) { to_ = t; }

  // Start: limits applied, clock to the start, source TC int, T sent.
  void Start();
  // Stop: source TC int, TFFFFF sent.
  void Stop();
  // The second's tick: the position follows the controller's clock (types
  // 7 and 8) or one second on; the end time stops. True when it stopped.
  bool Tick(std::uint16_t hardware_type);

  bool Running() const { return running_; }
  ShowTime From() const { return from_; }
  ShowTime To() const { return to_; }
  ShowTime Position() const { return position_; }
  // What the gauge shows: the position within from .. to.
  ShowTime GaugeValue() const;

 private:
  ControllerLink& link_;
  FormatClock& clock_;
  ShowTime from_ = 0, to_ = 0, position_ = 0;
  bool running_ = false;
};

}  // namespace lumora
