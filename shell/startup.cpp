/*
 * Runs the start-up and shutdown steps in one fixed order, and stops early only when the cue table
 * cannot be prepared or the user cancels.
 */
#include "shell/startup.h"

namespace lumora {

bool RunStartup(StartupSteps& s) {
  s.ChooseLanguage();
  if (!s.PrepareCueTable()) return false;
  s.ClearFillerBuffer();
  s.InitTimerLibrary();
  s.ReadConfiguration();
  s.ShowNewFileName();
  s.ShowClockSource();
  s.SetBaseColumnWidths();
  s.CreateProjectorControls();
  s.RestorePlacement();
  s.ShowEmptyTable();
  // Having no transport does not end start-up: the mode buttons go dead and the remaining steps
  // still run.
  if (!s.SelectTransport()) s.DisableModeButtons();
  s.ApplyResizeRule();
  s.SetupDde();
  s.StartTenMsTimer();
  s.EnableDisplayTimer();
  s.ApplyLanguageTexts();
  s.LoadCommandLineShow();
  return true;
}

bool RunShutdown(ShutdownSteps& s) {
  if (!s.SaveChangesQuery()) return false;
  s.ReleaseControllerIfActive();
  s.CloseTransport();
  s.CloseWaveOutput();
  s.SavePlacement();
  s.KillTimerLibrary();
  s.CloseHelp();
  return true;
}

}  // namespace lumora
