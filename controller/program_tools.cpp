/*
 * Connects the main window's menu entries, projector clicks and Alt keys to the memory, time code
 * and preview dialogs, and brings the show back in step after them. Wire must run before the click
 * handlers, which use the dialogs and the preview session it creates without a check. Each handler
 * leaves at once in Play mode. The helpers keep references to the program, link and controls,
 * which must outlive this object.
 */
#include "controller/program_tools.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QShortcut>
#include <QToolButton>
#include <ctime>

#include "controller/format_dialog.h"
#include "controller/memory_dialog.h"
#include "controller/memory_functions.h"
#include "controller/preview_dialog.h"
#include "editor/cue_grid.h"
#include "shell/app_state.h"
#include "shell/main_form.h"
#include "shell/shell_program.h"
#include "show/config.h"

namespace lumora {

// The memory functions' waits: the window keeps drawing while the line is
// busy; user input waits until the exchange is through. A termination
// signal is not handled inside a wait (its shutdown would close the line
// under the exchange): it ends the waits, and the program ends once the
// exchange has returned.
class ProgramControllerTools::Waits final : public BusyWaits {
 public:
  explicit Waits(ShellProgram& program) : program_(program) {}
  bool Ended() override { return program_.EndSignalPending(); }
  // Monotonic, so that setting the system time cannot stretch or cut a wait; 2 s and 345678901 ns
  // give 2345.
  std::int64_t NowMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }
  // Events get up to 2 ms, then the thread sleeps 1 ms so that a long wait does not spin the
  // processor. The end signal is held just around the event processing, where its handler could
  // otherwise run.
  void Idle() override {
    program_.HoldEndSignal(true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 2);
    program_.HoldEndSignal(false);
    timespec ts{0, 1'000'000};
    nanosleep(&ts, nullptr);
  }

 private:
  ShellProgram& program_;
};

class ProgramControllerTools::FormatClockAdapter final : public FormatClock {
 public:
  explicit FormatClockAdapter(ProgramControls& c) : c_(c) {}
  std::int32_t ReadCounter() override { return c_.Clock().ReadCounter(); }
  void SetClock(std::int32_t t) override { c_.Clock().SetClock(t); }
  std::uint8_t CurrentClockSource() override { return c_.Clock().CurrentClockSource(); }
  void SetClockSource(std::uint8_t s) override { c_.SelectClockSource(s); }
  bool ClockRunning() override { return c_.ClockRunning(); }
  void SetClockRunning(bool on) override { c_.SetClockRunning(on); }

 private:
  ProgramControls& c_;
};

namespace {

// The view includes the entry row behind the last cue: 20 cues give 21 records, an empty show 1.
// Nothing is copied, so it must not be kept across a change of the table.
std::span<const CueRecord> Records(CueTable& table) {
  return {&table[0], static_cast<std::size_t>(table.CueCount()) + 1};
}

}  // namespace

ProgramControllerTools::ProgramControllerTools(ShellProgram& program, ShellState& state, Settings& settings,
                                               ControllerLink& link, HardwareIdentity& hardware,
                                               ProgramControls& controls)
    : program_(program), state_(state), settings_(settings), link_(link), hardware_(hardware), controls_(controls) {
  waits_ = std::make_unique<Waits>(program_);
  // Must come before generation_, which is built on a reference to it; the member order in the
  // header also destroys generation_ first.
  formatClock_ = std::make_unique<FormatClockAdapter>(controls_);
  generation_ = std::make_unique<TimecodeGeneration>(link_, *formatClock_);
}

ProgramControllerTools::~ProgramControllerTools() = default;

void ProgramControllerTools::Wire() {
  TMainForm& f = program_.Form();
  const UiLanguage lang = state_.Language;
  // The clock is the engine's from now on.
  previewContext_ = std::make_unique<PreviewContext>(PreviewContext{link_, controls_.Model(), controls_.Clock()});
  previewSession_ = std::make_unique<PreviewSession>(*previewContext_);
  // The unique_ptr owns the dialog although the form is its Qt parent, so this object has to be
  // destroyed before the form, or both would delete it.
  memoryDlg_ = std::make_unique<TMemoryDlg>(lang, &f);
  formatDlg_ = std::make_unique<TFormatDlg>(
      lang, *generation_, [this] { return hardware_.HardwareType; }, &f);
  previewDlg_ = std::make_unique<TPreViewDlg>(lang, *previewSession_, &f);
  // The replies come only over a serial line, so only there.
  const MainFormEntries& e = f.Entries();
  e.Memoryfuncs->setEnabled(state_.TransportAvailable && !settings_.VexioActive);
  e.FormatiereTC1->setEnabled(true);
  e.EntryPreview->setEnabled(true);
  connect(e.Memoryfuncs, &QAction::triggered, this, [this] { MemoryfuncsClick(); });
  connect(e.FormatiereTC1, &QAction::triggered, this, [this] { FormatiereTC1Click(); });
  connect(e.EntryPreview, &QAction::triggered, this, [this] { PreViewClick(0); });
  connect(&f, &TMainForm::previewClicked, this, [this](int p) { PreViewClick(p); });
  // p = 14 gives Alt+O; the sixteenth projector has no key here.
  for (int p = 0; p < 15; ++p) {
    auto* key = new QShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_A + p)), &f);
    key->setObjectName(QStringLiteral("AltPreview%1").arg(QChar('A' + p)));
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, [this, p] { PreViewClick(p); });
  }
}

void ProgramControllerTools::MemoryfuncsClick() {
  if (controls_.PlayMode() || link_.Transport == nullptr) return;
  MemoryExchange ex{link_, controls_.Replies(), *waits_};
  MemoryFunctions m{ex, controls_, program_.Messages(), state_.Language, hardware_, directory_};
  CueTable& table = program_.Table();
  QDate today = QDate::currentDate();
  // The header tells the controller the clock the show runs on now (F8,
  // F9, the popup, --clock), which need not be the saved one.
  MemoryShow show{Records(table),
                  table.CueCount(),
                  program_.Files().CurrentFileName,
                  controls_.Clock().CurrentClockSource(),
                  settings_.TcTolerance,
                  HeaderDate(today.day(), today.month(), today.year())};
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Without the prefix the name would find this method. Override cursors stack, so the callback
  // pops the wait cursor while the dialog is open and pushes it again on leaving, for the last
  // restore below to take off.
  lumora::MemoryfuncsClick(m, [&] {
    QApplication::restoreOverrideCursor();
    memoryDlg_->ShowDirectory(directory_, [&](int row) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      const int blocks = UploadBlocks(show.CueCount, m.Hardware.HardwareType);
      bool close = TransmitToRow(m, show, row, [&](int b) { memoryDlg_->SetGauge(b, blocks); });
      QApplication::restoreOverrideCursor();
      return close;
    });
    QApplication::setOverrideCursor(Qt::WaitCursor);
  });
  QApplication::restoreOverrideCursor();
  program_.Form().Buttons().BtnSync->setChecked(controls_.ProjectorsActive());
}

void ProgramControllerTools::FormatiereTC1Click() {
  if (controls_.PlayMode()) return;
  if (!controls_.ProjectorsActive()) controls_.SetProjectorsActive(true);
  program_.Form().Buttons().BtnSync->setChecked(controls_.ProjectorsActive());
  // Time code generation works on this same clock, so its state is put back afterwards.
  ClockBefore before = RememberClock(*formatClock_);
  formatDlg_->ShowFor(settings_.TimeFormatSeconds);
  RestoreClock(*formatClock_, before);
}

void ProgramControllerTools::PreViewClick(int projector) {
  if (controls_.PlayMode()) return;
  previewDlg_->ShowFor(projector);
  CueTable& table = program_.Table();
  int row = program_.Form().MGrid()->CurrentRow();
  // Without a valid row the entry row is used, which stands for the state after the last cue.
  if (row < 0 || row > table.CueCount()) row = table.CueCount();
  // The preview works on the same controller link and display model as the show, so both are set
  // again from the cues. The replay stops before the row: row 5 applies records 0 to 4, row 0
  // none.
  ResyncController(link_, Records(table), table.CueCount(), static_cast<std::uint16_t>(row));
  ReplayTo(controls_.Model(), Records(table), table.CueCount(), static_cast<std::uint16_t>(row));
}

}  // namespace lumora
