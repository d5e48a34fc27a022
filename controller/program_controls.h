// What the controller's tools and the cadenz AV link ask of the running
// program's playback: the show clock and its source, the modes, the
// "projectors active" switch as the Sync button works it, the projector
// model and the reply state. lmr32 gives them the playback engine's; a
// program without the engine gives a clock-only stand-in.
#pragma once

#include <cstdint>

#include "controller/projector_model.h"
#include "controller/replies.h"
#include "controller/show_clock.h"

namespace lumora {

class ProgramControls {
 public:
  virtual ~ProgramControls() = default;
  // ReadCounter, SetClock (with jump detection) and the source.
  virtual ShowClock& Clock() = 0;
  // The counter set directly (SETTIMECODE), without jump detection.
  virtual void SetCounter(std::int32_t counter) = 0;
  virtual void SelectClockSource(std::uint8_t source) = 0;
  virtual bool ClockRunning() = 0;
  virtual void SetClockRunning(bool on) = 0;

  virtual bool PlayMode() = 0;
  // Play, Edit and Sync can be pressed (a transport opened at start).
  virtual bool ModeButtonsEnabled() = 0;
  // The program has the Play mode at all (false without the engine).
  virtual bool CanPlay() = 0;
  virtual bool ProjectorsActive() = 0;
  // As the Sync button does it, only when it changes; the button follows.
  virtual void SetProjectorsActive(bool on) = 0;
  // Play or Edit pressed by the program (DDE, scripts): nothing is echoed
  // to cadenz AV.
  virtual void PlayFromProgram() = 0;
  virtual void EditFromProgram() = 0;
  // The cadenz panel's P button.
  virtual void PrepareProjectors() = 0;
  // The clock's time into the cue of the row; true when it changed.
  virtual bool TakeClockIntoCue(std::uint16_t row) = 0;

  virtual ProjectorModel& Model() = 0;
  virtual ControllerReplies& Replies() = 0;
  // What the line holds now goes through the reply parser, as the display
  // tick reads it (the memory functions take the Reset's identification
  // so before they read the line themselves).
  virtual void ReadReplies() = 0;
};

}  // namespace lumora
