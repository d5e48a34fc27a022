// What the window's program asks, during start-up, at run time and at
// shutdown, of the subsystems beside it: the timer library, the transport to
// the controller, the cadenz AV link, playback and WAVE play. The program's
// composition answers each from the subsystem that owns it; NoProgramParts
// answers for the window alone (no timer library, edit-only, the clock kept
// by the window), as the window's own tests run it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/ui_language.h"
#include "base/ui_services.h"
#include "show/show_time.h"
#include "timecode/timecode_settings.h"

namespace lumora {

class ProgramParts {
 public:
  virtual ~ProgramParts() = default;

  // ---- start-up, in its order ----
  virtual void InitTimerLibrary() = 0;
  // After LUMORA.CFG was read: the timer library's share (clock stopped
  // when the file was valid, the card's address).
  virtual void ConfigurationRead(bool fileValid) = 0;
  // The transport to the controller; false: none, the program is
  // edit-only. Its messages go to the given boxes in the given language.
  virtual bool SelectTransport(MessageBoxService& messages, UiLanguage language) = 0;
  virtual void SetupDde() = 0;
  virtual void StartTenMsTimer() = 0;

  // ---- while it runs ----
  // Every 200 ms once the display timer is enabled. False when there is no
  // playback to tick: the window then shows the time of day itself.
  virtual bool DisplayTick() = 0;
  // Locates the show clock to a ShowTime for the grid cursor and the time
  // slide bar (the cadenz AV link's SendClockToCadenz, which decides from
  // the clock source whether it applies). False when there is no such
  // link: the window then sets its clock itself, in Edit mode, for the
  // sources TC int and WAVE.
  virtual bool SendClockToCadenz(ShowTime t) = 0;
  // The clock source chosen in the options dialog. False when nobody runs
  // the clock: the window then only shows the new source's name.
  virtual bool ClockSourceChosen(std::uint8_t source) = 0;
  // Whether the window's clock-source popup offers cadenz AV; the options
  // dialog mirrors it.
  virtual bool CadenzSourceOffered() = 0;
  // The options dialog's [Timecode] group: the settings this run follows
  // (nullopt: nobody follows time code, the group is not offered) and the
  // capture latency the LTC input's sound server reports (nullopt: no
  // input runs).
  virtual std::optional<TimecodeSettings> TimecodeInUse() = 0;
  virtual std::optional<std::int64_t> LtcLatencyUs() = 0;
  // OK or Save chose these: they apply at once; with save also in
  // lumora.ini, false with the reason when that failed.
  virtual bool TimecodeChosen(const TimecodeSettings& settings, bool save, std::string& reason) = 0;

  // ---- shutdown, in its order ----
  virtual void ReleaseControllerIfActive() = 0;
  virtual void CloseTransport() = 0;
  virtual void CloseWaveOutput() = 0;
  virtual void KillTimerLibrary() = 0;
};

class NoProgramParts : public ProgramParts {
 public:
  void InitTimerLibrary() override {}
  void ConfigurationRead(bool) override {}
  bool SelectTransport(MessageBoxService&, UiLanguage) override { return false; }
  void SetupDde() override {}
  void StartTenMsTimer() override {}
  bool DisplayTick() override { return false; }
  bool SendClockToCadenz(ShowTime) override { return false; }
  bool ClockSourceChosen(std::uint8_t) override { return false; }
  bool CadenzSourceOffered() override { return true; }
  std::optional<TimecodeSettings> TimecodeInUse() override { return std::nullopt; }
  std::optional<std::int64_t> LtcLatencyUs() override { return std::nullopt; }
  bool TimecodeChosen(const TimecodeSettings&, bool, std::string&) override { return true; }
  void ReleaseControllerIfActive() override {}
  void CloseTransport() override {}
  void CloseWaveOutput() override {}
  void KillTimerLibrary() override {}
};

}  // namespace lumora
