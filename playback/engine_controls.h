// The program's controls as the playback engine provides them, for the
// cadenz AV link, the scripting interface and the controller's tools.
// Until the engine is attached (during start-up) the clock reads 0 and
// nothing can be pressed.
#pragma once

#include <memory>

#include "controller/program_controls.h"

namespace lumora {

class ProgramPlayback;
struct ControllerLink;

class EngineControls final : public ProgramControls {
 public:
  EngineControls(ProgramPlayback& playback, ControllerLink& link);
  ~EngineControls() override;

  ShowClock& Clock() override;
  void SetCounter(std::int32_t counter) override;
  void SelectClockSource(std::uint8_t source) override;
  bool ClockRunning() override;
  void SetClockRunning(bool on) override;
  bool PlayMode() override;
  bool ModeButtonsEnabled() override;
  bool CanPlay() override;
  bool ProjectorsActive() override;
  void SetProjectorsActive(bool on) override;
  void PlayFromProgram() override;
  void EditFromProgram() override;
  void PrepareProjectors() override;
  bool TakeClockIntoCue(std::uint16_t row) override;
  ProjectorModel& Model() override;
  ControllerReplies& Replies() override;
  void ReadReplies() override;

 private:
  class Idle;
  ProgramPlayback& playback_;
  ControllerLink& link_;
  std::unique_ptr<Idle> idle_;
};

}  // namespace lumora
