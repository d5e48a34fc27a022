// The playback engine: the Edit and Play modes, the "projectors active"
// switch, the 200 ms display tick with the cue dispatch, and the clock
// operations of the clock panel and the keys. Qt-free and driven by calls,
// so that lmr32 wires it to its timer, buttons and keys, lmrtool play to a
// loop, and the tests call it one tick at a time.
//
// Everything runs on one thread. The engine reaches the clock through a
// ClockCounter (liblmrtime's in the programs), the controller through the
// ControllerLink of the run, the screen through a PlaybackView, and the
// other subsystems through the PlaybackPeers it is made with.
//
// What the other subsystems call:
//   BtnPlayClick / BtnEditClick   enter Play / Edit (Sender: the button
//                                 itself, or the program for autoplay, keys
//                                 that are not the button, and DDE)
//   BtnSyncClick                  toggle "projectors active"
//   SetProjectorsActive(on)       the same, only when it changes
//   Clock().SetClock(t)           set the clock (cursor following, DDE)
//   SelectClockSource(v)          the source popup, F8, F9, DDE
//   Mode(), Clock().Now(), ClockSource(), ProjectorsActive(),
//   DisplayIndex()                what the D-Bus interface reads
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/ui_language.h"
#include "base/ui_services.h"
#include "controller/controller_commands.h"
#include "controller/cue_positions.h"
#include "controller/hardware_identity.h"
#include "controller/paced_send.h"
#include "controller/projector_model.h"
#include "controller/replies.h"
#include "controller/transmit_drain.h"
#include "playback/counter_phase.h"
#include "playback/playback_hooks.h"
#include "playback/playback_view.h"
#include "playback/projector_display.h"
#include "playback/show_clock.h"
#include "playback/timecode_input.h"
#include "show/config.h"
#include "show/cue_table.h"

namespace lumora {

enum class PlayMode { Edit, Play };
// Who asked for a mode change: the mode button itself (echoed to cadenz AV)
// or the program (autoplay, DDE; not echoed).
enum class Sender { Button, Program };

// Display ticks a time-code jump message stays in the message bar.
inline constexpr int JumpMessageTicks = 10;

// "Time-Code jump detected !" in the language.
const char* JumpMessage(UiLanguage language);
// The Sync button's hint: what a press would do next.
const char* SyncHint(UiLanguage language, bool projectors_active);

// What the engine works on; all of it outlives the engine.
struct PlaybackContext {
  CueTable& Table;
  ControllerLink& Link;
  ProjectorModel& Model;
  ControllerReplies& Replies;
  HardwareIdentity& Hardware;
  Settings& Config;
  ClockCounter& Counter;
  MessageBoxService& Messages;
  UiLanguage Language = UiLanguage::English;
  PlaybackPeers& Peers = NoPlaybackPeers::Instance();
};

class PlaybackEngine final : private CuePositions {
 public:
  explicit PlaybackEngine(PlaybackContext ctx);

  // The transport chosen at start-up: how its queue drains (null: none)
  // and whether it is the VEXIO card (pacing and reply polling differ).
  void AttachTransport(TransmitDrain* drain, bool vexio);
  // The mode and Sync buttons are enabled only when a transport opened.
  void SetModeButtonsEnabled(bool enabled) { buttonsEnabled_ = enabled; }
  bool ModeButtonsEnabled() const { return buttonsEnabled_; }
  void SetView(PlaybackView* view) { view_ = view ? view : &noView_; }

  // ---- modes ----
  void BtnPlayClick(Sender sender);
  void BtnEditClick(Sender sender);
  void BtnSyncClick();
  // The cadenz panel's P button: the projectors brought to the clock.
  void BtnPrepareClick() { Prepare(); }
  // Sync to the given state; nothing when it already is so.
  void SetProjectorsActive(bool active);
  // Enter in Play mode: the held wait mark goes on, or a block-marked cue
  // takes the clock's time (with its relative block). Nothing in Edit mode.
  void EnterInPlay();
  void ContinueAtWaitMark();

  // ---- the clock ----
  ShowClockState& Clock() { return clock_; }
  std::uint8_t ClockSource() { return clock_.CurrentClockSource(); }
  void SelectClockSource(std::uint8_t source);
  // The clock reset button.
  void BtnResetClkClick();
  // Where an outside time code (LTC) enters the clock, as the controller's
  // time-code messages do.
  TimecodeInput& Timecode() { return timecode_; }
  // The replies waiting on the line, parsed now as the display tick would.
  void ReadReplies() { PollReplies(); }
  // F6: the clock's time into the cue at the current row, when it fits
  // between its neighbours. On the entry row (no cue) nothing happens.
  // True when the cue changed.
  bool TakeClockIntoCue(std::uint16_t row);

  // ---- the 200 ms tick ----
  void DispTimerTimer();
  // A message of another subsystem that stays in the message bar as long as
  // the time-code jump message does, instead of only until the next tick.
  void HoldMessage(const std::string& text);

  // ---- state, for the window, the D-Bus interface and the tests ----
  PlayMode Mode() const { return mode_; }
  bool Playing() const { return mode_ == PlayMode::Play; }
  bool ProjectorsActive() const { return ctx_.Link.ProjectorsActive; }
  std::uint16_t SendIndex() const { return sendIndex_; }
  std::uint16_t DisplayIndex() const { return displayIndex_; }
  // True while the show stands at a wait mark (own clock stopped on it).
  bool HeldAtWaitMark();
  const ProjectorModel& Model() const { return ctx_.Model; }
  // The cue table as the controller functions take it.
  std::span<const CueRecord> Records() const;

 private:
  // CuePositions: PrepareProjectors sets the two indices.
  void SetSendIndex(std::uint16_t index) override { sendIndex_ = index; }
  void SetDisplayIndex(std::uint16_t index) override { displayIndex_ = index; }

  void Prepare();
  // anchor: where an outside time code stood at this tick (TC ext).
  void Dispatch(bool jump, const std::optional<TimecodeAnchor>& anchor);
  void PollReplies();
  TransmitDrain& Drain();
  // The wave hook says a wave is playing.
  bool WavePlaying();
  // A box once the call in progress has returned (PlaybackPeers::Later).
  void ShowBoxLater(MsgKind kind, const std::string& text);

  PlaybackContext ctx_;
  ShowClockState clock_;
  ShowClockTimecodeInput timecode_{ctx_.Replies, clock_};
  PlaybackView noView_;
  PlaybackView* view_ = &noView_;
  TransmitDrain* drain_ = nullptr;
  bool vexio_ = false;
  bool buttonsEnabled_ = false;
  PlayMode mode_ = PlayMode::Edit;
  std::uint16_t sendIndex_ = 0;
  std::uint16_t displayIndex_ = 0;
  int messageHold_ = 0;
  // A box of the reply parser held back during Play, shown after Edit.
  std::string heldBox_;
  MsgKind heldBoxKind_ = MsgKind::Information;
  bool halfTick_ = false;
  bool blinkPhase_ = false;
  ShowTime clockSample1_ = 0;
  ShowTime clockSample2_ = 0;
  bool clockMoving_ = false;
  ProjectorAnimation anim_;
  // The phase of the counter's steps, measured at Play start (own clock).
  CounterPhase phase_;
  // Bytes were queued before the show clock (or the outside code) gave the
  // cue moments, at Play or at a wait mark: the next grid the dispatch lays
  // also takes the bytes still waiting.
  bool gridPending_ = false;
};

}  // namespace lumora
