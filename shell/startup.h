// The order of start-up and shutdown. Each step is one call; the steps
// that belong to other subsystems (timer library, configuration, transport,
// DDE, display timer) are calls into those subsystems (shell/program_parts.h),
// so that each of them answers its own step without the order changing.
#pragma once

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

}  // namespace lumora
