/*
 * Ties the cadenz AV link and the scripting object to the running program. Two inner adapters,
 * Host and Script, turn the calls of those parts into calls on the controls, the form, the cue
 * table and the file commands. The constructor builds the whole chain. SetupDde then rebuilds the
 * link in the right language, connects the panel's buttons, goes on the bus and asks for the
 * conversation.
 */
#include "dde/program_dde.h"

#include <QApplication>
#include <QDBusConnection>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <ctime>

#include "dde/cadenz_dbus.h"
#include "dde/lumora_script.h"
#include "editor/cue_grid.h"
#include "shell/app_state.h"
#include "shell/main_form.h"
#include "shell/shell_program.h"
#include "show/config.h"
#include "show/show_file.h"
#include "show/show_time.h"

namespace lumora {

namespace {

const char* NoBusText(UiLanguage lang) {
  return PickText(lang, "Keine Verbindung zum Sitzungsbus: cadenz AV und Skripte stehen nicht zur Verfügung.",
                  "No session bus: cadenz AV and scripts are not available.",
                  "Geen sessiebus: cadenz AV en scripts zijn niet beschikbaar.");
}

}  // namespace

class ProgramDde::Host final : public CadenzHost {
 public:
  explicit Host(ProgramDde& d) : d_(d) {}
  std::uint8_t ClockSource() override { return d_.controls_.Clock().CurrentClockSource(); }
  bool EditMode() override { return !d_.controls_.PlayMode(); }
  void SetClock(ShowTime t) override { d_.controls_.Clock().SetClock(t); }
  void SetCounter(std::int32_t counter) override { d_.controls_.SetCounter(counter); }
  void ShowClockNow() override {
    // The counter runs in 10 ms units and must become a ShowTime before FormatTime can take it.
    ShowTime now = ShowTimeOfCounter(d_.controls_.Clock().ReadCounter());
    d_.program_.Form().ClkPanel()->setText(QString::fromStdString(FormatTime(now, d_.settings_.TimeFormatSeconds)));
  }
  void ShowNotice(const std::string& text) override {
    d_.program_.Form().MessageBar()->setText(QString::fromStdString(text));
  }
  void SetCadenzPanelVisible(bool visible) override {
    d_.program_.Form().Buttons().cadenzPanel->setVisible(visible);
  }
  void PressPlay() override { d_.controls_.PlayFromProgram(); }
  void PressEdit() override { d_.controls_.EditFromProgram(); }
  std::int64_t NowMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widened before the multiplication, so that a 32-bit tv_sec cannot overflow. 12 s and
    // 345678901 ns give 12000 + 345 = 12345.
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }

 private:
  ProgramDde& d_;
};

class ProgramDde::Script final : public ScriptHost {
 public:
  explicit Script(ProgramDde& d) : d_(d) {}
  std::int32_t Clock() override { return ShowTimeOfCounter(d_.controls_.Clock().ReadCounter()); }
  std::uint8_t ClockSource() override { return d_.controls_.Clock().CurrentClockSource(); }
  bool PlayMode() override { return d_.controls_.PlayMode(); }
  bool ProjectorsActive() override { return d_.controls_.ProjectorsActive(); }
  std::int32_t CurrentRow() override { return d_.program_.Form().MGrid()->CurrentRow(); }
  std::int32_t CueCount() override { return d_.program_.Table().CueCount(); }
  std::string FileName() override { return d_.program_.Files().CurrentFileName; }
  bool Modified() override { return d_.program_.Table().Modified(); }

  // Ends in one of three ways: refused at once, loaded at once when the table has no changes, or
  // put off until the user has answered. In the first two, done runs before this returns.
  void Open(const std::string& path, OpenDone done) override {
    if (OpenRefusal now = Refusal(path); !now.reason.empty()) return done(now);
    if (!d_.program_.Table().Modified()) return done(Load(path));
    // The question about the changes is asked from the event loop, not
    // inside the request: the bus is served meanwhile, and whatever it or
    // the user did by then is looked at again before the show is replaced.
    asking_ = true;
    QTimer::singleShot(0, &d_, [this, path, done = std::move(done)] {
      // Cleared before Refusal runs, which tests this flag and would otherwise turn down the very
      // Open that set it. From here on, Refusal knows an open question by its modal widget.
      asking_ = false;
      if (OpenRefusal again = Refusal(path); !again.reason.empty()) return done(again);
      if (!d_.program_.Commands().SaveChangesQuery()) return done({"the open show was kept"});
      // Play may have been started while the question was open.
      if (d_.controls_.PlayMode()) return done({"Open is not available in Play mode"});
      done(Load(path));
    });
  }
  std::string Play() override {
    if (!d_.controls_.CanPlay() || !d_.controls_.ModeButtonsEnabled()) return "Play is not available";
    // Play while already in Play mode succeeds and presses nothing, so a script need not read Mode
    // first. Edit works the same way.
    if (!d_.controls_.PlayMode()) d_.controls_.PlayFromProgram();
    return {};
  }
  std::string Edit() override {
    if (!d_.controls_.CanPlay() || !d_.controls_.ModeButtonsEnabled()) return "Edit is not available";
    if (d_.controls_.PlayMode()) d_.controls_.EditFromProgram();
    return {};
  }
  std::string SetProjectorsActive(bool on) override {
    // CanPlay is not asked for, unlike in Play and Edit: StandaloneControls has no Play mode but
    // can still switch the projectors.
    if (!d_.controls_.ModeButtonsEnabled()) return "Sync is not available";
    d_.controls_.SetProjectorsActive(on);
    return {};
  }
  std::string SetClockSource(std::uint8_t source) override {
    if (!d_.controls_.CanPlay()) return "SetClockSource is not available";
    if (d_.controls_.PlayMode()) return "SetClockSource is not available in Play mode";
    d_.controls_.SelectClockSource(source);
    return {};
  }

 private:
  // An empty reason means that the Open may go on. Called again after the wait, because the mode,
  // the dialogs and the file may all have changed by then.
  OpenRefusal Refusal(const std::string& path) {
    if (d_.controls_.PlayMode()) return {"Open is not available in Play mode"};
    if (asking_ || QApplication::activeModalWidget() != nullptr) return {"Open is not available while a question is open"};
    // Looked at before anything is asked or read: the caller learns at
    // once when the path is no show, and only the message bar says so here.
    bool missing = false;
    const std::string why = WhyNoShowFile(path, &missing);
    // A path that cannot be read leaves notAShow false and is answered with NotAvailable; the
    // refusal further down sets it and becomes NotAShow.
    if (missing) return {"cannot read " + QuotedStart(path) + ": " + why};
    if (!why.empty()) {
      d_.program_.Form().MessageBar()->setText(QString::fromLatin1(NoShowFileText));
      std::string reason = NoShowFileText;
      // The detail is added only when it says more than the general text, which would otherwise
      // stand there twice.
      if (why != NoShowFileText) reason += " (" + why + ")";
      return {reason + ": " + QuotedStart(path), true};
    }
    return {};
  }
  OpenRefusal Load(const std::string& path) {
    FileCommands& commands = d_.program_.Commands();
    ShowDocument& files = d_.program_.Files();
    std::string previous = files.CurrentFileName;
    // The new name is in place while LoadFile runs. If the load fails, the old one must come back,
    // or the FileName property would name a show that is not open.
    files.CurrentFileName = path;
    if (!commands.LoadFile(path, true)) {
      files.CurrentFileName = previous;
      d_.program_.ShowFileName(previous);
      return {"no show file: " + QuotedStart(path), true};
    }
    return {};
  }

  ProgramDde& d_;
  // An Open waits to ask about the changes.
  bool asking_ = false;
};

// The order matters: each part takes a reference to one made before it. The members are declared
// in the same order, so they are destroyed in reverse and no part outlives what it refers to.
ProgramDde::ProgramDde(ShellProgram& program, ShellState& state, Settings& settings, ProgramControls& controls)
    : program_(program), state_(state), settings_(settings), controls_(controls) {
  host_ = std::make_unique<Host>(*this);
  script_ = std::make_unique<Script>(*this);
  conversation_ = std::make_unique<DBusCadenzConversation>();
  // Made here already because Link() and Connected() dereference link_ and may be called before
  // SetupDde.
  link_ = std::make_unique<CadenzLink>(*host_, *conversation_, state_.CadenzFrequency, state_.Language);
  server_ = std::make_unique<CadenzServer>(*link_);
  // Its constructor takes a snapshot through script_, so the form with its grid, the table and the
  // controls must exist by now.
  scriptObject_ = std::make_unique<LumoraScriptObject>(*script_);
}

// The name and both objects leave the bus before the members behind them are destroyed.
ProgramDde::~ProgramDde() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    bus.unregisterService(QString::fromLatin1(AVClientBusName));
    bus.unregisterObject(QString::fromLatin1(DdeObjectPath));
    bus.unregisterObject(QString::fromLatin1(LumoraObjectPath));
  }
}

void ProgramDde::SetupDde() {
  // The language is known by now; the link was made before it was.
  link_ = std::make_unique<CadenzLink>(*host_, *conversation_, state_.CadenzFrequency, state_.Language);
  server_ = std::make_unique<CadenzServer>(*link_);
  TMainForm& f = program_.Form();
  const MainFormButtons& b = f.Buttons();
  // Run SetupDde once only: a second run would connect the buttons again, and one click on
  // BtnInsert would then insert two lines.
  connect(b.BtnWnd, &QToolButton::clicked, this, [this] { BtnWndClick(); });
  connect(b.BtnTimeToLoc, &QToolButton::clicked, this, [this] { BtnTimeToLocClick(); });
  connect(b.BtnPrepare, &QToolButton::clicked, this, [this] { BtnPrepareClick(); });
  connect(b.BtnInsert, &QToolButton::clicked, this, [this] { BtnInsertClick(); });

  QDBusConnection bus = QDBusConnection::sessionBus();
  QString reason;
  // The steps stop at the first failure. /Lumora is registered before the call that takes the
  // service name, so a client that waits for the name finds the object there.
  bool published = bus.isConnected() &&
                   bus.registerObject(QString::fromLatin1(LumoraObjectPath), scriptObject_.get(),
                                      QDBusConnection::ExportAllContents) &&
                   PublishOnSessionBus(QString::fromLatin1(AVClientBusName), QString::fromLatin1(DdeObjectPath),
                                       server_->Object(), &reason);
  if (!published) {
    // Only the last step fills in reason; after a failure of the earlier ones the bus's own error
    // is used.
    if (reason.isEmpty()) reason = bus.lastError().message();
    std::fprintf(stderr, "lmr32: %s (%s)\n", NoBusText(state_.Language), qPrintable(reason));
    host_->ShowNotice(NoBusText(state_.Language));
  }
  link_->ConnectCadenz();
}

// An item other than Play or Stop is ignored without an error.
void ProgramDde::PokeCadenz(const std::string& item) {
  if (item == "Play") link_->PokePlay();
  if (item == "Stop") link_->PokeStop();
}

void ProgramDde::BtnWndClick() {
  TMainForm& f = program_.Form();
  QScreen* screen = f.screen() ? f.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect desk = screen->geometry();
  // The link works out the strip and pokes cadenz AV; the form is moved here and keeps its height.
  // Without a screen neither happens.
  WindowStrip s = link_->BtnWndClick(desk.width(), desk.height(), f.height());
  f.setGeometry(s.Left, s.Top, s.Width, f.height());
}

void ProgramDde::BtnTimeToLocClick() {
  int row = program_.Form().MGrid()->CurrentRow();
  // A negative row must stop here: the cast would turn -1 into 65535.
  if (row >= 0) controls_.TakeClockIntoCue(static_cast<std::uint16_t>(row));
}

void ProgramDde::BtnPrepareClick() { controls_.PrepareProjectors(); }

void ProgramDde::BtnInsertClick() {
  int row = InsertLineAtClock(program_.Table(), ShowTimeOfCounter(controls_.Clock().ReadCounter()));
  if (row < 0) return;
  // The new line pushes the ones below it down: inserted at row 5, it makes the old row 5 row 6.
  // So all rows are drawn again, not just one.
  program_.RefreshAllRows();
  program_.SetGridCursor(row, 3);
}

}  // namespace lumora
