// Playback as lmr32 runs it: the program-wide projector model, reply state
// and clock, the engine on them, and its window wiring. The program entry
// makes one, lets it fill the display tick of the start-up hooks, and
// attaches it once the window and cue table exist.
//
// Other subsystems reach playback through Engine() (modes, Sync, the clock
// and its source, the positions) and Model() (the projector model).
#pragma once

#include <functional>
#include <memory>

#include "controller/projector_model.h"
#include "controller/replies.h"
#include "playback/clock_counter.h"
#include "playback/playback_engine.h"

namespace lumora {

class PlaybackWindow;
class ShellProgram;
struct ShellState;
struct SubsystemHooks;

class ProgramPlayback {
 public:
  ProgramPlayback(ControllerLink& link, HardwareIdentity& hardware, Settings& settings);
  ~ProgramPlayback();

  // The display timer's tick runs the engine once it is attached.
  void Install(SubsystemHooks& hooks);
  // After start-up: the engine on the program's table, window and
  // messages, the chosen transport (drain null: none) and its kind.
  void Attach(ShellProgram& program, ShellState& state, TransmitDrain* drain);

  // Sync and Play, as if both buttons were pressed (lmr32 --play). Nothing
  // happens when the program is edit-only.
  void PressSyncAndPlay();

  // Null until Attach.
  PlaybackEngine* Engine() { return engine_.get(); }
  PlaybackWindow* Window() { return window_.get(); }
  ProjectorModel& Model() { return model_; }
  ControllerReplies& Replies() { return replies_; }

 private:
  ControllerLink& link_;
  HardwareIdentity& hardware_;
  Settings& settings_;
  ProjectorModel model_;
  ControllerReplies replies_;
  LmrtimeCounter counter_;
  std::unique_ptr<MessageBoxService> messages_;
  std::unique_ptr<PlaybackEngine> engine_;
  std::unique_ptr<PlaybackWindow> window_;
};

}  // namespace lumora
