/*
 * Builds the playback engine and its window from the program's table, form and settings, and
 * passes the display tick on to the engine. Attach makes the message adapter, the engine and the
 * window in that order, because each is built on the one before. The tick hook and the Play press
 * test for the engine, so before Attach they do nothing.
 */
#include "shell/program_playback.h"

#include <QTimer>

#include "shell/playback_window.h"
#include "shell/shell_program.h"
#include "shell/startup.h"

namespace lumora {

namespace {

// The program's message boxes, looked up when a message is shown (the
// program makes them during start-up).
class ProgramMessages final : public MessageBoxService {
 public:
  explicit ProgramMessages(ShellProgram& program) : program_(program) {}
  MsgAnswer ShowMessage(MsgKind kind, MsgButtons buttons, const std::string& text) override {
    return program_.Messages().ShowMessage(kind, buttons, text);
  }

 private:
  ShellProgram& program_;
};

}  // namespace

ProgramPlayback::ProgramPlayback(ControllerLink& link, HardwareIdentity& hardware, Settings& settings)
    : link_(link), hardware_(hardware), settings_(settings) {}

ProgramPlayback::~ProgramPlayback() {
  // The window goes with the main form; the engine must not outlive its view.
  window_.reset();
}

void ProgramPlayback::Install(SubsystemHooks& hooks) {
  hooks.DisplayTick = [this] {
    if (engine_) engine_->DispTimerTimer();
  };
}

void ProgramPlayback::Attach(ShellProgram& program, ShellState& state, TransmitDrain* drain) {
  messages_ = std::make_unique<ProgramMessages>(program);
  engine_ = std::make_unique<PlaybackEngine>(PlaybackContext{program.Table(), link_, model_, replies_, hardware_,
                                                             settings_, counter_, *messages_, state.Language});
  engine_->AttachTransport(drain, settings_.VexioActive);
  engine_->SetModeButtonsEnabled(state.TransportAvailable);
  window_ = std::make_unique<PlaybackWindow>(program.Form(), state, *engine_);
  // The step runs from the event loop, after the current handler has returned. The window is the
  // timer's context, so a step still waiting when the window is destroyed is dropped.
  engine_->Hooks().Later = [w = window_.get()](std::function<void()> step) {
    QTimer::singleShot(0, w, std::move(step));
  };
  engine_->SelectClockSource(settings_.ClockSource);
}

void ProgramPlayback::PressSyncAndPlay() {
  if (!engine_) return;
  // The projectors are switched active before the click, so that Play starts with them on.
  engine_->SetProjectorsActive(true);
  engine_->BtnPlayClick(Sender::Button);
}

}  // namespace lumora
