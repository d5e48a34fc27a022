// The window's program: the cue table and file names, the main window,
// the grid's model and editing, the File commands and the order of
// start-up and shutdown. The program's composition (shell/program.h) makes
// one with the real dialogs and the other subsystems as its parts; UI tests
// make one with scripted dialogs, alone or with a few parts.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ui_services.h"
#include "controller/hardware_identity.h"
#include "controller/projector_model.h"
#include "controller/show_clock.h"
#include "editor/edit_menu.h"
#include "shell/app_state.h"
#include "shell/file_commands.h"
#include "shell/main_form.h"
#include "shell/program_parts.h"
#include "shell/startup.h"
#include "show/config.h"
#include "show/cue_table.h"
#include "show/show_time.h"

class QSocketNotifier;
class QTranslator;

namespace lumora {

struct ControllerLink;

class BlockMenu;
class CueGridModel;
class CueListPrinter;
class GridEditing;
class HelpViewer;
class PrintDialogService;
class RecentShowsMenu;
class TStandardProjekt;
class TAboutBox;
class TOptionDlg;
class TMainForm;

struct ProgramSetup {
  QString settingsFolder;                 // lumora.ini lives here
  std::vector<std::string> arguments;     // the first names a show to load
  MessageBoxService* messages = nullptr;  // nullptr: Qt message boxes
  FileDialogService* dialogs = nullptr;   // nullptr: Qt file dialogs
  // The timer library, transport, cadenz AV link, playback and WAVE play,
  // as the program's composition gives them. nullptr: the window alone.
  ProgramParts* parts = nullptr;
  // The controller command path; its mirror gives the slide numbers shown
  // under the projectors, and the cursor's steps through the show go out
  // on it. nullptr: all slides at 0, nothing is sent.
  ControllerLink* link = nullptr;
  // The show clock the cursor locates and HOME cues reset. nullptr: a clock
  // of the program's own that only keeps the value (no timer library).
  ShowClock* clock = nullptr;
  // What was last detected, for the about box. nullptr: the program's own.
  HardwareIdentity* hardware = nullptr;
  // The print dialog. nullptr: Qt's.
  PrintDialogService* printDialog = nullptr;
  // A run that only looks (lmr32 --dump-grid): the window is never shown
  // and changes kept from an end from outside are neither offered nor
  // removed.
  bool diagnostic = false;
};

class ShellProgram : public QObject,
                     private StartupSteps,
                     private ShutdownSteps,
                     private MainFormOwner,
                     public FileCommandsView {
  Q_OBJECT
 public:
  ShellProgram(ShellState& state, Settings& settings, ProgramSetup setup);
  ~ShellProgram() override;

  // Start-up, as the main window's creation runs it. False when it stopped.
  bool Start();
  TMainForm& Form() { return *form_; }
  CueTable& Table() { return table_; }
  ShowDocument& Files() { return files_; }
  FileCommands& Commands() { return *commands_; }
  CueGridModel& GridModel() { return *model_; }
  GridEditing& Editing() { return *editing_; }
  EditHistory& History() { return *history_; }
  EditMenu& Edit() { return *editMenu_; }
  // The playback engine's projector model and clock replace the program's
  // own for the cursor's steps, the slide bar and HOME cues.
  void UsePlaybackState(ProjectorModel& projectors, ShowClock& clock);
  ProjectorModel& Projectors() { return projectors_; }
  HelpViewer* Help() const { return help_.get(); }
  HardwareIdentity& Hardware() { return *hardware_; }
  // The message boxes of the program (for the subsystems' own messages).
  MessageBoxService& Messages() { return *messages_; }
  // The program's file dialogs (for the subsystems' own choices).
  FileDialogService& Dialogs() { return *dialogs_; }
  // True once shutdown has run (the program is to end).
  bool HasShutDown() const { return shutDown_; }
  QString PlacementFile() const;

  // SIGTERM or SIGINT: no question, nothing lost. Unsaved changes go to
  // the recovery file, then the program ends as at a normal close. While
  // start-up still runs (a message box of it may be open) the process ends
  // at once after that, with status 0: there is nothing else to save.
  void EndFromOutside(int signal);
  // Watches the signal descriptor of OpenTerminationSignalFd; call it
  // before Start, so that the boxes of start-up are covered.
  void WatchTerminationSignals(int fd);
  // While held, a termination signal is left on its descriptor: a busy
  // wait that lets the event loop run (the controller's memory exchange)
  // holds it around each step, asks EndSignalPending, ends early, and the
  // signal is handled once the wait has returned.
  void HoldEndSignal(bool hold);
  bool EndSignalPending() const;

  // What the File commands change in the window.
  void ShowFileName(const std::string& path) override;
  void SetGridCursor(int row, int col) override;
  void RefreshAllRows() override;
  void ShowReplaced() override;
  void ShowSaved() override;
  void ShowFileUsed(const std::string& path) override;
  bool InPlayMode() override;
  RecentShowsMenu& Recent() { return *recent_; }

  // A later start asked this one to come forward (restored when minimised).
  void BringToFront();
  // A show named by a second start: the window comes forward and the show
  // is opened there as Open would (asking about unsaved changes first).
  void OpenHandedShow(const std::string& path);

  void InfoClick();
  // The options dialog (menu entry and speed button); nothing in Play mode.
  void OptionenClick();
  TOptionDlg& OptionDlg() { return *optionDlg_; }
  void ShowHelp() override;
  void ShowDropped(const std::string& path) override;
  void BlockDropped(const std::string& path, int row) override;
  void EntryTogglerClick();
  void EntryPrismaClick();

 private:
  // StartupSteps
  void ChooseLanguage() override;
  bool PrepareCueTable() override;
  void ClearFillerBuffer() override;
  void InitTimerLibrary() override;
  void ReadConfiguration() override;
  void ShowNewFileName() override;
  void ShowClockSource() override;
  void SetBaseColumnWidths() override;
  void CreateProjectorControls() override;
  void RestorePlacement() override;
  void ShowEmptyTable() override;
  bool SelectTransport() override;
  void DisableModeButtons() override;
  void ApplyResizeRule() override;
  void SetupDde() override;
  void StartTenMsTimer() override;
  void EnableDisplayTimer() override;
  void ApplyLanguageTexts() override;
  void LoadCommandLineShow() override;
  // ShutdownSteps
  bool SaveChangesQuery() override;
  void ReleaseControllerIfActive() override;
  void CloseTransport() override;
  void CloseWaveOutput() override;
  void SavePlacement() override;
  void KillTimerLibrary() override;
  void CloseHelp() override;

  void WireCommands();
  void WireEditorCommands();
  void WireEditing();
  // Steps 1-3 of locating the clock for the cursor while the cadenz AV link
  // does not provide its own: Edit mode only, not for TC ext or cadenz AV.
  void LocateClock(ShowTime t);
  bool FormCloseQuery() override;

  ShellState& state_;
  Settings& settings_;
  ProgramSetup setup_;
  NoProgramParts noParts_;
  ProgramParts& parts_;
  CueTable table_;
  HardwareIdentity ownHardware_;
  HardwareIdentity* hardware_ = nullptr;
  ShowDocument files_;
  std::unique_ptr<MessageBoxService> ownMessages_;
  std::unique_ptr<FileDialogService> ownDialogs_;
  MessageBoxService* messages_ = nullptr;
  FileDialogService* dialogs_ = nullptr;
  std::unique_ptr<TMainForm> form_;
  CueGridModel* model_ = nullptr;
  std::unique_ptr<FileCommands> commands_;
  ProjectorModel projectors_;
  std::unique_ptr<ShowClock> ownClock_;
  ShowClock* clock_ = nullptr;
  std::unique_ptr<GridCursorPlace> cursorPlace_;
  std::unique_ptr<EditHistory> history_;  // before the editing that records into it
  std::unique_ptr<GridEditing> editing_;  // after form_: goes before the grid
  EditMenu* editMenu_ = nullptr;
  std::unique_ptr<TAboutBox> about_;
  BlockMenu* blockMenu_ = nullptr;
  RecentShowsMenu* recent_ = nullptr;
  TStandardProjekt* standardShow_ = nullptr;
  std::unique_ptr<PrintDialogService> ownPrintDialog_;
  std::unique_ptr<CueListPrinter> printer_;
  std::unique_ptr<TOptionDlg> optionDlg_;
  std::unique_ptr<HelpViewer> help_;
  QSocketNotifier* signalNotifier_ = nullptr;
  int signalFd_ = -1;
  std::unique_ptr<QTranslator> qtTexts_;
  bool shutDown_ = false;
  bool started_ = false;  // Start has returned
  bool loadedAtStart_ = false;  // the command line's show was opened
};

}  // namespace lumora
