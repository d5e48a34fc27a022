/*
 * Puts the main window together and carries it from start-up to shutdown. The constructor makes
 * the form and the grid model, RunStartup drives the step methods, and Start then makes the
 * dialogs and the edit history and connects menus, buttons and grid editing. Clicks go to command
 * objects that work on the shared cue table and file names and report back through the view
 * methods. Other subsystems are reached through parts_, whose return values often decide whether
 * the window does a job itself. Accessors to objects made in Start, such as the editing and the
 * history, need Start to have run.
 */
#include "shell/shell_program.h"

#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <cstdio>

#include "controller/controller_commands.h"
#include "editor/block_menu.h"
#include "editor/cue_grid.h"
#include "editor/cue_grid_model.h"
#include "editor/grid_editing.h"
#include "editor/standard_show_dialog.h"
#include "platform/help_viewer.h"
#include "platform/locale_language.h"
#include "platform/qt_ui_services.h"
#include "platform/termination_signals.h"
#include "platform/window_placement.h"
#include "printing/print_command.h"
#include "shell/about_box.h"
#include "shell/main_form.h"
#include "shell/option_dialog.h"
#include "shell/placement_rule.h"
#include "shell/recent_menu.h"
#include "shell/sibling_tools.h"
#include "shell/ui_texts.h"
#include "show/clock_source.h"
#include "show/grid_text.h"
#include "show/show_time.h"

namespace lumora {

namespace {

// A show clock without the timer library: it keeps the value it was set
// to. Used where no real clock was given (edit-only builds, UI tests).
class KeptClock : public ShowClock {
 public:
  explicit KeptClock(const Settings& settings) : settings_(settings) {}
  std::int32_t ReadCounter() override { return counter_; }
  // The value is kept as a counter, not as a show time, so that ReadCounter answers in the unit
  // its name promises to callers of any ShowClock.
  void SetClock(std::int32_t t) override { counter_ = static_cast<std::int32_t>(CounterOfShowTime(t)); }
  // Settings are held by reference, so a source chosen later in the options dialog is seen at the
  // next call. Only the two lowest bits count, giving 0 to 3.
  std::uint8_t CurrentClockSource() override { return settings_.ClockSource & 3; }

 private:
  const Settings& settings_;
  std::int32_t counter_ = 0;
};
}  // namespace

// The setup is moved into setup_ first, and the later initialisers read setup_, not the emptied
// parameter. Without parts the reference is bound to noParts_, so the rest of the class calls
// parts_ without a null check. This relies on setup_ and noParts_ being declared before parts_.
ShellProgram::ShellProgram(ShellState& state, Settings& settings, ProgramSetup setup)
    : state_(state), settings_(settings), setup_(std::move(setup)), parts_(setup_.parts ? *setup_.parts : noParts_) {
  hardware_ = setup_.hardware ? setup_.hardware : &ownHardware_;
  if (setup_.clock == nullptr) ownClock_ = std::make_unique<KeptClock>(settings_);
  clock_ = setup_.clock ? setup_.clock : ownClock_.get();
  state_.Arguments = setup_.arguments;
  form_ = std::make_unique<TMainForm>(state_, static_cast<MainFormOwner&>(*this));
  // The model belongs to the form and is deleted with it; model_ is only a plain pointer. Its two
  // functions read the table and the time format when a cell is asked for, so a changed setting
  // needs a refresh, not a new model.
  model_ = new CueGridModel(
      table_,
      [this](const CueTable& t, int row, int col) { return CellText(t, row, col, settings_.TimeFormatSeconds); },
      [this](int row, int col) { return EditsInPlace(col, table_[static_cast<std::size_t>(row)].Type); }, form_.get());
  connect(model_, &CueGridModel::countChanged, form_.get(), &TMainForm::ShowCueCount);
  // From here on the table reports to the model, so the model has to exist before this line.
  table_.SetListener(model_);
  form_->MGrid()->SetGridModel(model_);
}

ShellProgram::~ShellProgram() {
  // Members are destroyed in reverse order: form_ goes before table_ and takes the model with it.
  // Detached here, the table cannot call a listener that is already gone.
  table_.SetListener(nullptr);
  if (qtTexts_) QCoreApplication::removeTranslator(qtTexts_.get());
}

QString ShellProgram::PlacementFile() const { return setup_.settingsFolder + QStringLiteral("/lumora.ini"); }

// Start-up comes first because the dialogs below take the language chosen in it, and wiring uses
// messages_ and commands_, which are made there. The history needs the cursor place, and both
// wiring methods need the history's recorder. All this is made even when start-up returns false;
// the result is only passed on.
bool ShellProgram::Start() {
  bool ok = RunStartup(*this);
  // The forms that follow the main window are made once and kept.
  about_ = std::make_unique<TAboutBox>(state_.Language, form_.get());
  optionDlg_ = std::make_unique<TOptionDlg>(state_.Language, form_.get());
  cursorPlace_ = std::make_unique<GridCursorPlace>(*form_->MGrid(), table_);
  history_ = std::make_unique<EditHistory>(table_, *cursorPlace_, state_.Language);
  WireCommands();
  WireEditing();
  // Set last: until then EndFromOutside ends the process directly instead of closing the window.
  started_ = true;
  return ok;
}

// ---- start-up steps, in their order ----

void ShellProgram::ChooseLanguage() {
  // The language comes before the rest of this step, since the hardware text, Qt's translations,
  // the message boxes and the File commands all take it.
  state_.Language = UiLanguageFromEnvironment();
  hardware_->LastHardwareText = NoHardwareText(state_.Language);
  qtTexts_ = std::make_unique<QTranslator>();
  // The translator is installed only when its texts could be loaded; otherwise Qt's own dialogs
  // keep their built-in texts.
  if (LoadQtTranslations(*qtTexts_, state_.Language)) QCoreApplication::installTranslator(qtTexts_.get());
  if (setup_.messages == nullptr) {
    ownMessages_ = std::make_unique<QtMessageBoxService>(form_.get(), state_.Language, QStringLiteral("LUMORA 3.2"));
  }
  if (setup_.dialogs == nullptr) ownDialogs_ = std::make_unique<QtFileDialogService>(form_.get());
  // A service given in the setup wins and stays the caller's; the program's own is made only where
  // none was given. Later steps, such as SelectTransport, use messages_ and need this done.
  messages_ = setup_.messages ? setup_.messages : ownMessages_.get();
  dialogs_ = setup_.dialogs ? setup_.dialogs : ownDialogs_.get();
  commands_ = std::make_unique<FileCommands>(table_, files_, *messages_, *dialogs_, *this, state_.Language);
}

bool ShellProgram::PrepareCueTable() {
  // The table is a member of the program, made with it; record 0 is blank.
  table_[0] = BlankCue();
  return true;
}

void ShellProgram::ClearFillerBuffer() { state_.FillerBuffer.fill(0); }

void ShellProgram::InitTimerLibrary() { parts_.InitTimerLibrary(); }

void ShellProgram::ReadConfiguration() {
  // A file whose header did not match is no reason to stop here; the parts are told and start-up
  // goes on.
  ConfigReadResult r = ReadConfig(settings_);
  // The memory functions enable their entry themselves once the transport
  // is chosen (only a serial line carries their replies).
  parts_.ConfigurationRead(r.headerMatched);
}

void ShellProgram::ShowNewFileName() {
  files_.CurrentFileName = NewShowName;
  ShowFileName(files_.CurrentFileName);
}

void ShellProgram::ShowClockSource() {
  form_->PanelClksrc()->setText(QString::fromLatin1(ClockSourceName(settings_.ClockSource)));
}

void ShellProgram::SetBaseColumnWidths() {
  form_->SetBaseColumnWidths();
  form_->MGrid()->SetCurrentCell(0, 1);
}

void ShellProgram::CreateProjectorControls() {
  form_->CreateProjectorControls();
  for (int i = 0; i < 16; ++i) {
    int slide = setup_.link ? setup_.link->Mirror.SlideNumber[i] : 0;
    // Padded to at least two digits: slide 7 shows as 07, and without a link every label shows 00.
    form_->TrayLabel(i)->setText(QStringLiteral("%1").arg(slide, 2, 10, QLatin1Char('0')));
  }
}

void ShellProgram::RestorePlacement() {
  WindowPlacement p = ReadWindowPlacement(PlacementFile(), QStringLiteral("MainForm"));
  if (p.Valid()) {
    QRect desk;
    // The virtual geometry spans all screens of the desktop, so a window left on a second screen
    // can be judged too. Without a screen the rectangle stays empty.
    if (QScreen* s = QGuiApplication::primaryScreen()) desk = s->virtualGeometry();
    // The saved place is given as four edges, the desktop as corner and size. When no usable place
    // results, the form keeps the geometry it has.
    if (auto r = UsablePlacement({p.NormPosL, p.NormPosT, p.NormPosR, p.NormPosB},
                                 {desk.x(), desk.y(), desk.width(), desk.height()})) {
      form_->setGeometry(r->x, r->y, r->width, r->height);
    }
  }
  // Taken from the form after the attempt, so it holds the real position whether or not a saved
  // one was applied.
  state_.Restore = {form_->x(), form_->y(), form_->height()};
}

void ShellProgram::ShowEmptyTable() {
  table_.SetCueCount(0);
  model_->RefreshRow(0);
}

bool ShellProgram::SelectTransport() {
  // Kept in the shared state as well as returned, so that the outcome can be looked up after
  // start-up.
  state_.TransportAvailable = parts_.SelectTransport(*messages_, state_.Language);
  return state_.TransportAvailable;
}

void ShellProgram::DisableModeButtons() { form_->SetModeButtonsEnabled(false); }

void ShellProgram::ApplyResizeRule() { form_->FormResize(); }

void ShellProgram::SetupDde() { parts_.SetupDde(); }

void ShellProgram::StartTenMsTimer() { parts_.StartTenMsTimer(); }

void ShellProgram::EnableDisplayTimer() {
  // DisplayTick returns false when the parts leave the clock panel alone; only then does the
  // window write the time of day. The question is put again at each timeout, so the parts can take
  // over the panel or give it back while running.
  QTimer* t = form_->DispTimer();
  connect(t, &QTimer::timeout, this, [this] {
    if (!parts_.DisplayTick()) form_->UhrPanel()->setText(QTime::currentTime().toString(QStringLiteral("hh:mm")));
  });
  t->start();
  // Playback shows the time of day on its first tick; the window alone at once.
  if (!parts_.DisplayTick()) form_->UhrPanel()->setText(QTime::currentTime().toString(QStringLiteral("hh:mm")));
}

void ShellProgram::ApplyLanguageTexts() { form_->ApplyLanguageTexts(state_.Language); }

void ShellProgram::LoadCommandLineShow() {
  // The questions and messages of loading belong to the window: it is on
  // the screen before they come, not an empty desktop.
  if (!setup_.diagnostic) form_->show();
  // Only the first argument is used as a show; further ones stay in state_.Arguments.
  if (state_.Arguments.empty()) {
    // Changes to a new show that were kept when the program was ended from
    // outside; "opening it next" is starting without a show.
    if (!setup_.diagnostic) commands_->OfferRecovery();
    return;
  }
  // The name is set before loading and put back to the new-show name when loading fails, so that a
  // later save does not aim at a file that was never read.
  files_.CurrentFileName = state_.Arguments.front();
  if (!commands_->LoadFile(files_.CurrentFileName, !setup_.diagnostic)) {
    files_.CurrentFileName = NewShowName;
    ShowFileName(files_.CurrentFileName);
    return;
  }
  // The list is read once the File menu is wired, after start-up; a
  // diagnostic run changes nothing of the user's.
  loadedAtStart_ = !setup_.diagnostic;
}

// ---- shutdown ----

bool ShellProgram::FormCloseQuery() {
  // A second close after a finished shutdown is let through at once, so the shutdown steps do not
  // run twice. When RunShutdown returns false, shutDown_ stays false and the next close starts
  // from the beginning.
  if (shutDown_) return true;
  if (!RunShutdown(*this)) return false;
  shutDown_ = true;
  return true;
}

bool ShellProgram::SaveChangesQuery() { return commands_->SaveChangesQuery(); }

void ShellProgram::ReleaseControllerIfActive() { parts_.ReleaseControllerIfActive(); }

void ShellProgram::CloseTransport() { parts_.CloseTransport(); }

void ShellProgram::CloseWaveOutput() { parts_.CloseWaveOutput(); }

void ShellProgram::SavePlacement() {
  WindowPlacement p;
  // A minimised window has no useful geometry of its own, so the one it returns to is saved. If Qt
  // knows none, the current geometry has to do.
  QRect g = form_->isMinimized() ? form_->normalGeometry() : form_->geometry();
  if (!g.isValid()) g = form_->geometry();
  p.ShowCmd = form_->isMinimized() ? 2 : 1;
  p.NormPosL = g.left();
  p.NormPosT = g.top();
  // Left plus width, not QRect::right(), which is one less for historical reasons: left 100 and
  // width 800 give 900 here, but 899 from right(). With the latter the window would lose a pixel
  // at each save and restore.
  p.NormPosR = g.left() + g.width();
  p.NormPosB = g.top() + g.height();
  p.MinPosX = p.MinPosY = p.MaxPosX = p.MaxPosY = -1;
  QString reason;
  // The program ends anyway; a placement that cannot be written only means
  // the window opens at its default place next time.
  if (!WriteWindowPlacement(PlacementFile(), QStringLiteral("MainForm"), p, &reason)) {
    std::fprintf(stderr, "lmr32: %s\n", qPrintable(reason));
  }
}

void ShellProgram::KillTimerLibrary() {
  // The display timer stops first, so that no further timeout calls DisplayTick once the timer
  // library is closed.
  form_->DispTimer()->stop();
  parts_.KillTimerLibrary();
}

void ShellProgram::CloseHelp() {
  // The viewer exists only if help was asked for during this run.
  if (help_) help_->close();
}

// ---- what the File commands change in the window ----

void ShellProgram::ShowFileName(const std::string& path) { form_->ShowFileName(path); }
bool ShellProgram::InPlayMode() { return state_.PlayMode; }
void ShellProgram::SetGridCursor(int row, int col) { form_->MGrid()->SetCurrentCell(row, col); }
void ShellProgram::RefreshAllRows() { model_->RefreshRowsFrom(0); }
void ShellProgram::ShowReplaced() {
  // While start-up loads a show there is no history yet; it is made afterwards and so begins
  // empty. Once it exists, replacing the show drops the steps, which belong to the old table.
  if (history_) history_->Clear();
}
void ShellProgram::ShowSaved() {
  if (history_) history_->MarkSaved();
}
void ShellProgram::ShowFileUsed(const std::string& path) {
  // A show loaded during start-up arrives here before the menu is made and is passed over;
  // WireCommands enters it later by way of loadedAtStart_.
  if (recent_) recent_->Used(path);
}

// ---- commands of the window ----

void ShellProgram::WireCommands() {
  TMainForm& f = *form_;
  const MainFormEntries& e = f.Entries();
  const MainFormButtons& b = f.Buttons();
  using Open = FileCommands::OpenSender;
  using Save = FileCommands::SaveSender;
  // A menu entry and its speed button call the same command. The sender value tells the shared
  // handler which variant is meant, here a show and not a backup; saving as and saving a block are
  // told apart in the same way.
  connect(e.Laden, &QAction::triggered, this, [this] { commands_->OpenItemClick(Open::Show); });
  connect(b.OpenBtn, &QToolButton::clicked, this, [this] { commands_->OpenItemClick(Open::Show); });
  connect(e.BackupDateiladen1, &QAction::triggered, this, [this] { commands_->OpenItemClick(Open::Backup); });
  connect(e.NeueDatei2, &QAction::triggered, this, [this] { commands_->NeueDatei1Click(); });
  connect(e.Speichern1, &QAction::triggered, this, [this] { commands_->SaveItemClick(); });
  connect(b.BtnSave, &QToolButton::clicked, this, [this] { commands_->SaveItemClick(); });
  connect(e.Speichernals1, &QAction::triggered, this, [this] { commands_->Speichernals1Click(Save::SaveAs); });
  connect(e.SichereBlock1, &QAction::triggered, this, [this] { commands_->Speichernals1Click(Save::Block); });
  // Leaving goes through the form's close, so the menu, the button and the window frame share one
  // path with its question about unsaved changes.
  connect(e.Exit1, &QAction::triggered, &f, &QWidget::close);
  connect(b.ExitBtn, &QToolButton::clicked, &f, &QWidget::close);
  connect(b.BtnInfo, &QToolButton::clicked, this, [this] { InfoClick(); });
  connect(e.HilfeInfo1, &QAction::triggered, this, [this] { InfoClick(); });
  // Enabled together with its connection; optionDlg_ has been made by now, as OptionenClick needs
  // it.
  e.Einstellungen1->setEnabled(true);
  b.BtnOption->setEnabled(true);
  connect(e.Einstellungen1, &QAction::triggered, this, [this] { OptionenClick(); });
  connect(b.BtnOption, &QToolButton::clicked, this, [this] { OptionenClick(); });
  connect(e.EntryToggler, &QAction::triggered, this, [this] { EntryTogglerClick(); });
  connect(e.EntryPrisma, &QAction::triggered, this, [this] { EntryPrismaClick(); });
  // The menu reads and writes the same lumora.ini as the window placement. Play mode is tested
  // when an entry is chosen, not when the menu is made, because it changes during the run.
  recent_ = new RecentShowsMenu(PlacementFile().toStdString(), e.RecentShow, &f, *messages_, state_.Language,
                                f.MessageBar(), [this](const std::string& path) {
                                  if (!state_.PlayMode) commands_->OpenNamedShow(path);
                                });
  // Makes up for the call that ShowFileUsed could not pass on during start-up.
  if (loadedAtStart_) recent_->Used(files_.CurrentFileName);
  WireEditorCommands();
}

void ShellProgram::WireEditorCommands() {
  TMainForm& f = *form_;
  const MainFormEntries& e = f.Entries();
  // Block commands record into the same history as the edit menu and the grid editing, so undo
  // sees one common sequence of steps. The menu is given the form as its owner; blockMenu_ does
  // not delete it.
  blockMenu_ = new BlockMenu(*f.MGrid(), table_, *model_, *messages_, *dialogs_, state_.Language,
                             settings_.TimeFormatSeconds, &f, &history_->Recorder());
  blockMenu_->Connect(e.Block);

  editMenu_ = new EditMenu(*f.MGrid(), table_, *model_, *history_, *messages_, state_.Language,
                           settings_.TimeFormatSeconds, state_.PlayMode, &f);
  // The order of the entries matters: undo, redo, cut, copy, paste.
  editMenu_->Connect({f.Entry("Rueckgaengig1"), f.Entry("Wiederholen1"), f.Entry("Ausschneiden1"),
                      f.Entry("Kopieren1"), f.Entry("Einsetzen1")});

  standardShow_ = new TStandardProjekt(state_.Language, &f);
  e.NewStandardProjekt1->setEnabled(true);
  connect(e.NewStandardProjekt1, &QAction::triggered, this, [this] {
    // The scope lasts until the handler returns, so it spans both the NeueDatei1Click call made
    // through the callback and the filling of the table after it.
    StepScope step(&history_->Recorder(), StepKind::StandardShow);
    NewStandardProjekt1Click(table_, *model_, *standardShow_, [this] { return commands_->NeueDatei1Click(); });
  });

  // The program's own print dialog is made only when the setup brings none; either way it outlives
  // this method, as the printer made next goes on using it.
  if (!setup_.printDialog) ownPrintDialog_ = std::make_unique<QtPrintDialogService>(&f);
  PrintDialogService& dialog = setup_.printDialog ? *setup_.printDialog : *ownPrintDialog_;
  // The printer gets functions instead of values: the job is put together when it is asked for,
  // from the window width, file name, cue count and time format of that moment.
  printer_ = std::make_unique<CueListPrinter>(
      dialog, *messages_, state_.Language,
      [this] {
        return GridPrintJob(
            *form_->MGrid(), form_->width(), FileNamePart(files_.CurrentFileName), table_.CueCount() + 1,
            [this](int row, int col) { return CellText(table_, row, col, settings_.TimeFormatSeconds); });
      },
      [this] { return files_.CurrentFileName; });
  // One handler for menu and button, testing Play mode at the click, so that neither entry can
  // start a print during playback.
  auto print = [this] {
    if (!state_.PlayMode) printer_->DruckenClick();
  };
  e.Drucken->setEnabled(true);
  f.Buttons().BtnDruck->setEnabled(true);
  connect(e.Drucken, &QAction::triggered, this, print);
  connect(f.Buttons().BtnDruck, &QToolButton::clicked, this, print);
}

void ShellProgram::WireEditing() {
  GridEditingSetup s;
  s.grid = form_->MGrid();
  s.model = model_;
  s.table = &table_;
  // Passed as a pointer, so the editing follows a time format changed in the options dialog
  // without being wired again.
  s.timeFormatSeconds = &settings_.TimeFormatSeconds;
  s.language = state_.Language;
  s.messageBar = form_->MessageBar();
  s.link = setup_.link;
  s.projectors = &projectors_;
  s.clock = clock_;
  s.playMode = [this] { return state_.PlayMode; };
  s.steps = &history_->Recorder();
  // The cadenz AV link is offered the time first. Only when it does not take it does the program
  // set its own clock, so the two are not both set for one cursor step.
  s.locateClock = [this](ShowTime t) {
    if (!parts_.SendClockToCadenz(t)) LocateClock(t);
  };
  editing_ = std::make_unique<GridEditing>(s, form_.get());
  // A bar placed for the old column widths would stand in the wrong place after a resize, so it is
  // hidden.
  connect(form_.get(), &TMainForm::resized, editing_.get(), &GridEditing::HideSlideBars);
}

// Call it after Start, which makes editing_. Both the editing and clock_ are switched, as
// LocateClock goes through clock_; otherwise the cursor would go on setting the old clock. The
// caller's objects are only pointed to and must live as long as they are in use.
void ShellProgram::UsePlaybackState(ProjectorModel& projectors, ShowClock& clock) {
  clock_ = &clock;
  editing_->SetFollowTargets(projectors, clock);
}

void ShellProgram::LocateClock(ShowTime t) {
  if (state_.PlayMode) return;
  const std::uint8_t source = clock_->CurrentClockSource() & 3;
  // With these two sources the time comes from outside, so the cursor must not set the clock.
  if (source == ClockSourceTcExt || source == ClockSourceCadenz) return;
  clock_->SetClock(t);
}

void ShellProgram::BringToFront() {
  // Only the minimised flag is cleared; a window that was maximised comes back maximised.
  form_->setWindowState(form_->windowState() & ~Qt::WindowMinimized);
  form_->show();
  form_->raise();
  form_->activateWindow();
}

void ShellProgram::OpenHandedShow(const std::string& path) {
  // The window comes forward first, so that a question about unsaved changes appears over a
  // visible window.
  BringToFront();
  commands_->OpenNamedShow(path);
}

void ShellProgram::InfoClick() {
  if (state_.PlayMode) return;
  about_->ShowWith(hardware_->LastHardwareText);
}

// Fills the dialog, runs it and takes over the values. Accepted applies them to this run only,
// SaveResult also writes them to LUMORA.CFG, and any other result leaves the settings as they
// were. The new values are in settings_ before the parts, the link and the grid are told, since
// those calls read them from there.
void ShellProgram::OptionenClick() {
  if (state_.PlayMode) return;
  optionDlg_->FormShow(settings_, settings_.ComPort, parts_.CadenzSourceOffered());
  // Empty when the parts use no timecode; the dialog's timecode values are then not asked for
  // below. The same optional decides both, so the dialog and the evaluation agree.
  const std::optional<TimecodeSettings> timecode = parts_.TimecodeInUse();
  optionDlg_->FormShowTimecode(timecode, parts_.LtcLatencyUs());
  const int result = optionDlg_->exec();
  if (result != QDialog::Accepted && result != TOptionDlg::SaveResult) return;
  ApplyOptions(optionDlg_->Values(), settings_);
  if (timecode) {
    // The group is checked before the dialog closes; it is lumora.ini's,
    // not LUMORA.CFG's.
    std::string reason;
    // A failure here is only reported: the clock source, the link and the grid still get the other
    // options.
    if (!parts_.TimecodeChosen(*optionDlg_->TimecodeValues(), result == TOptionDlg::SaveResult, reason)) {
      messages_->ShowMessage(MsgKind::Error, MsgButtons::Ok,
                             FormatText(Pick(state_.Language, msg::ConfigWriteFailed), reason));
    }
  }
  // The panel is written here only when the parts return false; otherwise showing the source is
  // left to them.
  if (!parts_.ClockSourceChosen(settings_.ClockSource)) {
    form_->PanelClksrc()->setText(QString::fromLatin1(ClockSourceName(settings_.ClockSource)));
  }
  if (setup_.link) SendTimecodeOptions(*setup_.link, settings_.TimecodeInput, settings_.TcTolerance);
  // The time format may have changed, and cells make their text from it, so the times are drawn
  // anew from the first row.
  model_->RefreshTimesFrom(0);
  if (result != TOptionDlg::SaveResult) return;
  std::string reason;
  if (!WriteConfig(settings_, hardware_->HardwareType, &reason)) {
    messages_->ShowMessage(MsgKind::Error, MsgButtons::Ok,
                           FormatText(Pick(state_.Language, msg::ConfigWriteFailed), reason));
  }
}

void ShellProgram::ShowHelp() {
  // Made at the first request and kept, so later requests use the same viewer and CloseHelp can
  // find it.
  if (!help_) help_ = std::make_unique<HelpViewer>(FindManualFolder(), state_.Language);
  if (!help_->ShowContents())
    messages_->ShowMessage(MsgKind::Error, MsgButtons::Ok, Pick(state_.Language, msg::HelpMissing));
}

void ShellProgram::ShowDropped(const std::string& path) {
  if (!state_.PlayMode) commands_->OpenNamedShow(path);
}

void ShellProgram::BlockDropped(const std::string& path, int row) {
  if (state_.PlayMode) return;
  // The cursor goes to the row of the drop and keeps its column. This happens before the step is
  // opened, so the step begins with the cursor at the place where the block goes in.
  form_->MGrid()->SetCurrentCell(row, form_->MGrid()->CurrentCol());
  StepScope step(&history_->Recorder(), StepKind::LoadBlock);
  blockMenu_->Commands().LoadDroppedBlock(path, row);
}

void ShellProgram::EntryTogglerClick() {
  // The tool is looked for in the program's own folder, not in the current one, so it is found
  // from wherever the program was started.
  StartSiblingTool(TogglerLaunch(files_.CurrentFileName, state_.WaveFileName),
                   {QCoreApplication::applicationDirPath().toStdString()}, Pick(state_.Language, msg::TogglerMissing),
                   *messages_);
}

void ShellProgram::EntryPrismaClick() {
  StartSiblingTool(PrismaLaunch(), {QCoreApplication::applicationDirPath().toStdString()},
                   Pick(state_.Language, msg::PrismaMissing), *messages_);
}

// ---- an end from outside ----

void ShellProgram::EndFromOutside(int /*signal*/) {
  // After a finished shutdown the question about changes has already been answered, so nothing is
  // written for recovery.
  if (shutDown_) return;
  // A signal can come before ChooseLanguage has made commands_; the table holds no user's changes
  // at that point.
  if (commands_ && table_.Modified()) {
    std::string reason;
    std::string kept = commands_->WriteRecovery(&reason);
    // Nobody may be there to read a box now; the terminal or the journal is.
    if (kept.empty()) {
      std::fprintf(stderr, "lmr32: the unsaved changes could not be kept: %s\n", reason.c_str());
    } else {
      std::fprintf(stderr, "lmr32: unsaved changes kept in %s\n", kept.c_str());
    }
  }
  if (!started_) {
    // A box of start-up may be open in its own loop; leaving that loop
    // would let start-up go on. Nothing else is to be saved yet.
    std::fflush(stdout);
    // _exit does not flush the C streams, so the message above could be lost if output is
    // buffered.
    std::fflush(stderr);
    ::_exit(0);
  }
  // The changes are kept, so the normal close asks nothing.
  table_.SetModified(false);
  // Closing runs the shutdown steps, which also save the window's placement; quit then asks the
  // event loop to end.
  form_->close();
  QCoreApplication::quit();
}

bool ShellProgram::EndSignalPending() const { return TerminationSignalPending(signalFd_); }

void ShellProgram::HoldEndSignal(bool hold) {
  // Disabling only stops the notice: the signal stays unread on the descriptor, and the notifier
  // fires for it once enabled again. Without a watched descriptor there is nothing to hold.
  if (signalNotifier_) signalNotifier_->setEnabled(!hold);
}

void ShellProgram::WatchTerminationSignals(int fd) {
  // A negative descriptor means there is nothing to watch; the program then runs without a
  // notifier.
  if (fd < 0) return;
  signalFd_ = fd;
  signalNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(signalNotifier_, &QSocketNotifier::activated, this, [this, fd] {
    int sig = ReadTerminationSignal(fd);
    // Zero means that no signal could be read, and the program goes on.
    if (sig != 0) EndFromOutside(sig);
  });
}

}  // namespace lumora
