// The program's controls while lmr32 runs without the playback engine:
// the clock straight on liblmrtime's counter (no Play mode, so Play and
// Edit are not available), and "projectors active" switched as the Sync
// button does it, with a projector model of its own.
#pragma once

#include <functional>

#include "controller/controller_commands.h"
#include "controller/program_controls.h"
#include "show/config.h"
#include "show/cue_table.h"

namespace lumora {

class StandaloneControls final : public ProgramControls, private ShowClock {
 public:
  // transport_available: whether start-up opened a link (Sync works then).
  StandaloneControls(ControllerLink& link, CueTable& table, Settings& settings, std::function<int()> grid_row,
                     std::function<bool()> transport_available);

  ShowClock& Clock() override { return *this; }
  void SetCounter(std::int32_t counter) override;
  void SelectClockSource(std::uint8_t source) override { settings_.ClockSource = source & 3; }
  bool ClockRunning() override;
  void SetClockRunning(bool on) override;
  bool PlayMode() override { return false; }
  bool ModeButtonsEnabled() override { return transportAvailable_ && transportAvailable_(); }
  bool CanPlay() override { return false; }
  bool ProjectorsActive() override { return link_.ProjectorsActive; }
  void SetProjectorsActive(bool on) override;
  void PlayFromProgram() override {}
  void EditFromProgram() override {}
  void PrepareProjectors() override {}
  bool TakeClockIntoCue(std::uint16_t) override { return false; }
  ProjectorModel& Model() override { return model_; }
  ControllerReplies& Replies() override { return replies_; }

 private:
  // ShowClock
  std::int32_t ReadCounter() override;
  void SetClock(std::int32_t show_time) override;
  std::uint8_t CurrentClockSource() override { return settings_.ClockSource & 3; }

  ControllerLink& link_;
  CueTable& table_;
  Settings& settings_;
  std::function<int()> gridRow_;
  std::function<bool()> transportAvailable_;
  ProjectorModel model_;
  ControllerReplies replies_;
};

}  // namespace lumora
