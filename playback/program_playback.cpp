#include "playback/program_playback.h"

#include "playback/playback_window.h"
#include "shell/app_state.h"
#include "shell/shell_program.h"

namespace lumora {

// The program's message boxes, looked up when a message is shown (the
// program makes them during start-up).
class ProgramPlayback::Messages final : public MessageBoxService {
 public:
  explicit Messages(ShellProgram& program) : program_(program) {}
  MsgAnswer ShowMessage(MsgKind kind, MsgButtons buttons, const std::string& text) override {
    return program_.Messages().ShowMessage(kind, buttons, text);
  }

 private:
  ShellProgram& program_;
};

ProgramPlayback::ProgramPlayback(ShellProgram& program, ShellState& state, ControllerLink& link,
                                 HardwareIdentity& hardware, Settings& settings, PlaybackPeers& peers)
    : program_(program),
      state_(state),
      settings_(settings),
      messages_(std::make_unique<Messages>(program)),
      core_(program.Table(), link, hardware, settings, counter_, *messages_, state.Language, peers) {}

ProgramPlayback::~ProgramPlayback() {
  // The window goes with the main form; the engine must not outlive its view.
  window_.reset();
}

void ProgramPlayback::Started(TransmitDrain* drain) {
  PlaybackEngine& engine = core_.Engine();
  engine.AttachTransport(drain, settings_.VexioActive);
  engine.SetModeButtonsEnabled(state_.TransportAvailable);
  window_ = std::make_unique<PlaybackWindow>(program_.Form(), state_, engine);
  engine.SelectClockSource(settings_.ClockSource);
}

void ProgramPlayback::DisplayTick() {
  if (PlaybackEngine* engine = Engine()) engine->DispTimerTimer();
}

void ProgramPlayback::PressSyncAndPlay() {
  PlaybackEngine* engine = Engine();
  if (!engine) return;
  engine->SetProjectorsActive(true);
  engine->BtnPlayClick(Sender::Button);
}

}  // namespace lumora
