/*
 * Joins the main form's controls to the playback engine in both directions. The constructor turns
 * button clicks, the source popup and the shortcuts into engine calls, and the engine answers
 * through the view methods below, which write to the form's widgets. After a button press the down
 * state is read back from the engine, so the buttons show what it accepted. The Play lock and the
 * Enter shortcuts switch together in SetPlayControlsEnabled.
 */
#include "playback/playback_window.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QShortcut>
#include <QToolButton>
#include <vector>

#include "editor/cue_grid.h"
#include "shell/app_state.h"
#include "shell/main_form.h"

namespace lumora {

namespace {

// The controls Play mode disables: menus (Edit's too), file, print, wave, options, the
// about box and the clock-source button.
std::vector<QWidget*> PlayLocked(const TMainForm& f) {
  const MainFormButtons& b = f.Buttons();
  return {f.MenuBlock(), f.MenuDatei(), f.MenuEdit(), f.MenuTool(), f.MenuHilfe(), b.BtnInfo,
          b.OpenBtn,     b.BtnClkChg,   b.BtnSave,    b.BtnDruck,   b.BtnWaveSelect, b.BtnOption};
}

}  // namespace

PlaybackWindow::PlaybackWindow(TMainForm& form, ShellState& state, PlaybackEngine& engine)
    : form_(form), state_(state), engine_(engine) {
  // Only stores the pointer, so no view call arrives before the popup and the Enter shortcuts
  // exist.
  engine_.SetView(this);

  connect(form_.Buttons().BtnPlay, &QToolButton::clicked, this, [this] {
    // The button group already shows it down; the engine decides.
    engine_.BtnPlayClick(Sender::Button);
    SetModeButtonDown(engine_.Playing());
  });
  connect(form_.Buttons().BtnEdit, &QToolButton::clicked, this, [this] {
    engine_.BtnEditClick(Sender::Button);
    SetModeButtonDown(engine_.Playing());
  });
  connect(form_.Buttons().BtnSync, &QToolButton::clicked, this, [this] {
    engine_.BtnSyncClick();
    SetSyncButtonDown(engine_.ProjectorsActive());
  });
  QToolButton* reset = form_.Buttons().BtnResetClk;
  reset->setEnabled(true);
  connect(reset, &QToolButton::clicked, this, [this] { engine_.BtnResetClkClick(); });

  popupClkSrc_ = new QMenu(&form_);
  popupClkSrc_->setObjectName(QStringLiteral("PopupClkSrc"));
  // The loop index is both the place in the menu and the source number handed to the engine: the
  // third entry, TCSrc2, selects source 2.
  for (int i = 0; i < 4; ++i) {
    QAction* a = popupClkSrc_->addAction(QString::fromLatin1(ClockSourceNames[i]));
    a->setObjectName(QStringLiteral("TCSrc%1").arg(i));
    connect(a, &QAction::triggered, this, [this, i] { engine_.SelectClockSource(static_cast<std::uint8_t>(i)); });
  }
  QToolButton* chg = form_.Buttons().BtnClkChg;
  chg->setEnabled(true);
  connect(chg, &QToolButton::clicked, this, [this] { BtnClkChgClick(); });
  // A grid without a current row may report -1, which the cast would turn into row 65535; the max
  // makes it row 0.
  connect(form_.Buttons().BtnTimeToLoc, &QToolButton::clicked, this,
          [this] { engine_.TakeClockIntoCue(static_cast<std::uint16_t>(std::max(0, form_.MGrid()->CurrentRow()))); });

  // The form owns each shortcut, but the connection has this object as its context, so it ends
  // with this object and a later key press cannot call into it.
  auto key = [this](QKeySequence seq, std::function<void()> fn) {
    auto* s = new QShortcut(seq, &form_);
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, std::move(fn));
    return s;
  };
  key(QKeySequence(Qt::Key_Escape), [this] {
    if (!engine_.Playing()) return;
    engine_.BtnEditClick(Sender::Program);
  });
  key(QKeySequence(Qt::ALT | Qt::Key_P), [this] { engine_.BtnPlayClick(Sender::Button); });
  key(QKeySequence(Qt::ALT | Qt::Key_Y), [this] {
    // The shortcut does not depend on the button's state, so a disabled Sync button has to be
    // checked for here.
    if (form_.Buttons().BtnSync->isEnabled()) engine_.BtnSyncClick();
  });
  key(QKeySequence(Qt::Key_F6),
      [this] { engine_.TakeClockIntoCue(static_cast<std::uint16_t>(std::max(0, form_.MGrid()->CurrentRow()))); });
  key(QKeySequence(Qt::Key_F8), [this] { engine_.SelectClockSource(ClockSourceTcExt); });
  key(QKeySequence(Qt::Key_F9), [this] { engine_.SelectClockSource(ClockSourceTcInt); });
  // Enter belongs to the grid's editing in Edit mode; these two shortcuts
  // exist only while playing.
  enterKey_ = key(QKeySequence(Qt::Key_Return), [this] { engine_.EnterInPlay(); });
  enterPadKey_ = key(QKeySequence(Qt::Key_Enter), [this] { engine_.EnterInPlay(); });
  enterKey_->setEnabled(false);
  enterPadKey_->setEnabled(false);

  SetSyncHint(SyncHint(state_.Language, engine_.ProjectorsActive()));
  ShowClockSource(ClockSourceNames[engine_.ClockSource()]);
}

// Needs a living engine, which then writes to its own do-nothing view.
PlaybackWindow::~PlaybackWindow() { engine_.SetView(nullptr); }

void PlaybackWindow::BtnClkChgClick() {
  // The button is locked in Play, but this method is public and can be called without it.
  if (engine_.Playing()) return;
  QLabel* panel = form_.PanelClksrc();
  popupClkSrc_->popup(panel->mapToGlobal(QPoint(0, panel->height())));
}

// Calls must alternate, false at Play and true at Edit. A second false would record the already
// locked controls as disabled, and Edit would then leave them off. Example: BtnSave off and
// OpenBtn on before Play are stored as false and true, and come back that way.
void PlaybackWindow::SetPlayControlsEnabled(bool enabled) {
  state_.PlayMode = !enabled;
  for (QWidget* w : PlayLocked(form_)) {
    if (!enabled) {
      lockedEnabled_[w] = w->isEnabled();
      w->setEnabled(false);
    } else {
      // A control that was off before Play (its function not available)
      // stays off.
      auto it = lockedEnabled_.find(w);
      w->setEnabled(it == lockedEnabled_.end() ? true : it->second);
    }
  }
  if (enabled) lockedEnabled_.clear();
  enterKey_->setEnabled(!enabled);
  enterPadKey_->setEnabled(!enabled);
}

// Play keeps the current column and scrolls the row to the top; Edit ignores the row argument and
// stays where the show left the grid, in column 1. Disabling the grid stops user input only, so
// SetGridRow can still move it.
void PlaybackWindow::SetGridPlaying(bool playing, int row) {
  CueGrid* grid = form_.MGrid();
  if (playing) {
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEnabled(false);
    grid->SetCurrentCell(row, std::max(0, grid->CurrentCol()));
    if (grid->model()) grid->scrollTo(grid->model()->index(row, 0), QAbstractItemView::PositionAtTop);
  } else {
    grid->setEnabled(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->SetCurrentCell(std::max(0, grid->CurrentRow()), 1);
  }
}

void PlaybackWindow::SetGridRow(int row) {
  CueGrid* grid = form_.MGrid();
  if (grid->CurrentRow() == row) return;
  grid->SetCurrentCell(row, std::max(0, grid->CurrentCol()));
}

// setChecked does not emit clicked, so the engine can call this without starting another mode
// change.
void PlaybackWindow::SetModeButtonDown(bool play) {
  form_.Buttons().BtnPlay->setChecked(play);
  form_.Buttons().BtnEdit->setChecked(!play);
}

void PlaybackWindow::SetSyncButtonDown(bool down) { form_.Buttons().BtnSync->setChecked(down); }

void PlaybackWindow::SetSyncHint(const std::string& text) {
  form_.Buttons().BtnSync->setToolTip(QString::fromStdString(text));
}

void PlaybackWindow::ShowMessage(const std::string& text) { form_.MessageBar()->setText(QString::fromStdString(text)); }

void PlaybackWindow::ShowClock(const std::string& text) { form_.ClkPanel()->setText(QString::fromStdString(text)); }

void PlaybackWindow::ShowTimeOfDay() {
  form_.UhrPanel()->setText(QTime::currentTime().toString(QStringLiteral("hh:mm")));
}

void PlaybackWindow::ShowClockSource(const char* name) { form_.PanelClksrc()->setText(QString::fromLatin1(name)); }

void PlaybackWindow::ShowProjectors(const ProjectorFrame& frame) {
  for (int i = 0; i < ProjectorCount; ++i) {
    const ProjectorView& v = frame[static_cast<std::size_t>(i)];
    QLabel* tray = form_.TrayLabel(i);
    QLabel* letter = form_.ProjectorLabel(i);
    // Null when the widget is missing or is no progress bar; the labels are still updated then.
    auto* gauge = qobject_cast<QProgressBar*>(form_.ProjectorGauge(i));
    if (tray == nullptr || letter == nullptr) continue;
    // Without TrayUpdate the tray label keeps its earlier text.
    if (v.TrayUpdate) tray->setText(QString::fromStdString(v.Tray));
    letter->setVisible(v.LabelVisible);
    letter->setText(QString(QChar(v.Letter)));
    // Without the fill, the label would not paint the background role that shows the relay state.
    letter->setAutoFillBackground(true);
    letter->setBackgroundRole(v.RelayOn ? QPalette::Base : QPalette::Button);
    if (gauge) gauge->setValue(v.Gauge);
  }
}

}  // namespace lumora
