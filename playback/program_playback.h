// Playback as lmr32 runs it: the playback core (projector model, reply
// state, engine) on liblmrtime's counter and the program's table, and the
// window on it once start-up has built the window's controls.
//
// Other subsystems reach playback through Engine() (modes, Sync, the clock
// and its source, the positions) and Model() (the projector model).
#pragma once

#include <memory>

#include "playback/clock_counter.h"
#include "playback/playback_core.h"

namespace lumora {

class PlaybackWindow;
class ShellProgram;
struct ShellState;

class ProgramPlayback {
 public:
  // peers: what the engine asks of WAVE play, cadenz AV and the grid.
  ProgramPlayback(ShellProgram& program, ShellState& state, ControllerLink& link, HardwareIdentity& hardware,
                  Settings& settings, PlaybackPeers& peers);
  ~ProgramPlayback();

  // After start-up: the chosen transport (drain null: none), the mode
  // buttons as the transport allows, the window on the form, and the
  // configured clock source. Until then Engine() is null.
  void Started(TransmitDrain* drain);
  // The display timer's tick; nothing until started.
  void DisplayTick();

  // Sync and Play, as if both buttons were pressed (lmr32 --play). Nothing
  // happens when the program is edit-only.
  void PressSyncAndPlay();

  // Null until started: until then the program's controls press nothing.
  PlaybackEngine* Engine() { return window_ ? &core_.Engine() : nullptr; }
  // The engine, also before it is started (for those that only hand it
  // messages to hold).
  PlaybackCore& Core() { return core_; }
  PlaybackWindow* Window() { return window_.get(); }
  ProjectorModel& Model() { return core_.Model(); }
  ControllerReplies& Replies() { return core_.Replies(); }

 private:
  class Messages;

  ShellProgram& program_;
  ShellState& state_;
  Settings& settings_;
  LmrtimeCounter counter_;
  std::unique_ptr<Messages> messages_;
  PlaybackCore core_;
  std::unique_ptr<PlaybackWindow> window_;
};

}  // namespace lumora
