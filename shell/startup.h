// The order of start-up and shutdown. Each step is one call; the steps
// that belong to other subsystems (timer library, configuration, transport,
// DDE, display timer) are calls into those subsystems, so that each of them
// fills in its own step without the order changing.
#pragma once

#include <cstdint>
#include <functional>

namespace lumora {

class StartupSteps {
 public:
  virtual ~StartupSteps() = default;
  virtual void ChooseLanguage() = 0;   // from the locale
  virtual bool PrepareCueTable() = 0;  // table with record 0 blank; false: no memory
  virtual void ClearFillerBuffer() = 0;
  virtual void InitTimerLibrary() = 0;   // INITLMRTIME with the window
  virtual void ReadConfiguration() = 0;  // LUMORA.CFG
  virtual void ShowNewFileName() = 0;    // " NONAME.LMR"
  virtual void ShowClockSource() = 0;
  virtual void SetBaseColumnWidths() = 0;  // and the time column current
  virtual void CreateProjectorControls() = 0;
  virtual void RestorePlacement() = 0;  // then remember the restore bounds
  virtual void ShowEmptyTable() = 0;    // SetCueCount(0), row 0 drawn
  virtual bool SelectTransport() = 0;   // false: edit-only
  virtual void DisableModeButtons() = 0;
  virtual void ApplyResizeRule() = 0;
  virtual void SetupDde() = 0;
  virtual void StartTenMsTimer() = 0;  // MAKE10MSTIMER
  virtual void EnableDisplayTimer() = 0;
  virtual void ApplyLanguageTexts() = 0;
  virtual void LoadCommandLineShow() = 0;  // when one was named
};

// Runs the steps in the program's fixed order. Returns false when the cue
// table could not be prepared; start-up then stops before anything uses it.
bool RunStartup(StartupSteps& steps);

class ShutdownSteps {
 public:
  virtual ~ShutdownSteps() = default;
  virtual bool SaveChangesQuery() = 0;           // false: the user cancelled
  virtual void ReleaseControllerIfActive() = 0;  // after the transmit queue is empty
  virtual void CloseTransport() = 0;
  virtual void CloseWaveOutput() = 0;
  virtual void SavePlacement() = 0;
  virtual void KillTimerLibrary() = 0;  // KILLLMRTIME
  virtual void CloseHelp() = 0;
};

// True when the program may end; false leaves everything as it was.
bool RunShutdown(ShutdownSteps& steps);

// What other subsystems contribute to start-up and shutdown. An empty
// function is a step whose subsystem is not part of this build; it then
// does nothing (for the transport: no transport, the program is edit-only).
struct SubsystemHooks {
  std::function<void()> InitTimerLibrary;
  // After LUMORA.CFG was read: the timer library's share (clock stopped
  // when the file was valid, the card's address).
  std::function<void(bool fileValid)> ConfigurationRead;
  std::function<bool()> SelectTransport;
  std::function<void()> SetupDde;
  std::function<void()> StartTenMsTimer;
  std::function<void()> DisplayTick;  // every 200 ms once enabled
  // Locates the show clock to a ShowTime for the grid cursor and the time
  // slide bar (the cadenz AV link's SendClockToCadenz). Empty: the clock is
  // set directly, in Edit mode, for the sources TC int and WAVE.
  std::function<void(std::int32_t showTime)> SendClockToCadenz;
  std::function<void()> ReleaseControllerIfActive;
  std::function<void()> CloseTransport;
  std::function<void()> CloseWaveOutput;
  std::function<void()> KillTimerLibrary;
};

}  // namespace lumora
