// lmr32 as one composition: every subsystem of the program, made in the
// order of what needs what, each given what it needs when it is made.
// Start runs the program's start-up and then puts the subsystems' windows
// on the started main window. The steps of start-up and shutdown that
// belong to a subsystem, and what playback asks of WAVE play, cadenz AV and
// the grid, are answered here from the subsystem that owns them.
#pragma once

#include <memory>

#include <QString>
#include <string>
#include <vector>

#include "controller/controller_commands.h"
#include "controller/hardware_identity.h"
#include "controller/program_tools.h"
#include "dde/program_dde.h"
#include "playback/engine_controls.h"
#include "playback/playback_hooks.h"
#include "playback/program_playback.h"
#include "playback/program_timecode.h"
#include "playback/program_wave.h"
#include "shell/app_state.h"
#include "shell/program_parts.h"
#include "playback/line_notice.h"
#include "shell/program_projection.h"
#include "shell/program_transport.h"
#include "shell/shell_program.h"
#include "show/config.h"

namespace lumora {

// What a start of lmr32 was given.
struct ProgramRun {
  QString settingsFolder;          // lumora.ini lives here
  std::vector<std::string> shows;  // the first is loaded
  // A run that only looks (lmr32 --dump-grid): no transport, no cadenz AV
  // link, no controller tools, messages to the given boxes.
  bool lookOnly = false;
  MessageBoxService* messages = nullptr;  // nullptr: Qt message boxes
  int clockSource = -1;                   // this run's source; -1: as configured
  // This run follows LTC from this input (TC ext, autoplay), with this
  // offset; empty: as lumora.ini says. Not saved.
  std::string ltcDevice;
  std::string ltcOffset;
  bool noController = false;              // rehearse without a controller (--controller none)
};

class Program final : private ProgramParts, private PlaybackPeers, private ProjectionSubject {
 public:
  explicit Program(const ProgramRun& run);
  ~Program() override;

  // Start-up with the termination signals watched on signalFd (-1: none),
  // then the subsystems' windows. False when start-up stopped.
  bool Start(int signalFd);

  ShellProgram& Shell() { return shell_; }
  ShellState& State() { return state_; }
  ProgramPlayback& Playback() { return playback_; }
  ProgramWave& Wave() { return wave_; }
  ProgramDde& Dde() { return dde_; }
  ProgramTimecode& Timecode() { return timecode_; }
  // Null before Start and for a run that only looks (--dump-grid).
  LineNotice* Notice() { return lineNotice_.get(); }
  ProgramProjection& Projection() { return projection_; }
  // The rehearsal's link when this run has no controller; null otherwise.
  CountingTransport* RehearsalLink() const { return transport_.Counting(); }

 private:
  // ProgramParts
  void InitTimerLibrary() override;
  void ConfigurationRead(bool fileValid) override;
  bool SelectTransport(MessageBoxService& messages, UiLanguage language) override;
  void SetupDde() override;
  void StartTenMsTimer() override;
  bool DisplayTick() override;
  bool SendClockToCadenz(ShowTime t) override;
  bool ClockSourceChosen(std::uint8_t source) override;
  bool CadenzSourceOffered() override;
  std::optional<TimecodeSettings> TimecodeInUse() override;
  std::optional<std::int64_t> LtcLatencyUs() override;
  bool TimecodeChosen(const TimecodeSettings& settings, bool save, std::string& reason) override;
  void ReleaseControllerIfActive() override;
  void CloseTransport() override;
  void CloseWaveOutput() override;
  void KillTimerLibrary() override;

  // PlaybackPeers
  void StartSoftwarePlay(std::uint16_t send_index) override;
  void StopWavePlay() override;
  std::optional<std::int64_t> WavePositionMs() override;
  bool CadenzLinkUp() override;
  void PokeCadenz(const std::string& item) override;
  std::uint16_t GridRow() override;
  std::string ColumnHint() override;
  void Later(std::function<void()> step) override;

  // lumora.ini's [Timecode] with this run's choices over it; what was not
  // understood is told.
  TimecodeSettings TimecodeOfThisRun();
  // Starts LTC in and out; what could not start is told in a box.
  void UseTimecode(const TimecodeSettings& settings);
  void TellLater(const std::string& text);
  // ProjectionSubject
  bool Playing() override;
  double ClockSeconds() override;
  bool ClockCoasts() override;
  bool PreviewOpen() override;
  const ProjectorModel& LiveModel() override;
  std::size_t CursorRow() override;

  static ProgramSetup ShellSetup(const ProgramRun& run, ControllerLink& link, HardwareIdentity& hardware,
                                 ProgramParts& parts);

  // In the order they are made.
  const ProgramRun run_;
  ShellState state_;
  Settings settings_;
  ControllerLink link_;
  HardwareIdentity hardware_;
  ProgramTransport transport_;
  ShellProgram shell_;
  ProgramPlayback playback_;
  ProgramWave wave_;
  ProgramTimecode timecode_;
  EngineControls controls_;
  ProgramDde dde_;
  ProgramControllerTools tools_;
  ProgramProjection projection_;
  // Made once start-up has chosen the line: a lost one is told, and offered
  // again when its device is back.
  std::unique_ptr<LineNotice> lineNotice_;
};

}  // namespace lumora
