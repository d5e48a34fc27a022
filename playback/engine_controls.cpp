/*
 * Passes the program's controls on to the playback engine, which is fetched from ProgramPlayback
 * at each call because it may still be null. Without an engine the commands do nothing and the
 * idle clock answers. The model and the replies come from ProgramPlayback and the projector state
 * from the link, with no engine needed.
 */
#include "playback/engine_controls.h"

#include "controller/controller_commands.h"
#include "playback/program_playback.h"

namespace lumora {

// The clock before the engine exists: at 0, from no source.
class EngineControls::Idle final : public ShowClock {
 public:
  std::int32_t ReadCounter() override { return 0; }
  void SetClock(std::int32_t) override {}
  std::uint8_t CurrentClockSource() override { return 0; }
};

EngineControls::EngineControls(ProgramPlayback& playback, ControllerLink& link)
    : playback_(playback), link_(link), idle_(std::make_unique<Idle>()) {}
// Defined here, where Idle is a complete type, as unique_ptr needs that to delete it.
EngineControls::~EngineControls() = default;

ShowClock& EngineControls::Clock() {
  if (PlaybackEngine* e = playback_.Engine()) return e->Clock();
  return *idle_;
}

void EngineControls::SetCounter(std::int32_t counter) {
  if (PlaybackEngine* e = playback_.Engine()) e->Clock().SetCounter(counter);
}

void EngineControls::SelectClockSource(std::uint8_t source) {
  if (PlaybackEngine* e = playback_.Engine()) e->SelectClockSource(source);
}

bool EngineControls::ClockRunning() {
  PlaybackEngine* e = playback_.Engine();
  return e != nullptr && e->Clock().ClockOn();
}

void EngineControls::SetClockRunning(bool on) {
  // Switches only the counter; Play or Edit mode stays as it is.
  if (PlaybackEngine* e = playback_.Engine()) e->Clock().Counter().SetOn(on);
}

bool EngineControls::PlayMode() {
  PlaybackEngine* e = playback_.Engine();
  return e != nullptr && e->Playing();
}

bool EngineControls::ModeButtonsEnabled() {
  PlaybackEngine* e = playback_.Engine();
  return e != nullptr && e->ModeButtonsEnabled();
}

bool EngineControls::CanPlay() { return playback_.Engine() != nullptr; }

bool EngineControls::ProjectorsActive() { return link_.ProjectorsActive; }

void EngineControls::SetProjectorsActive(bool on) {
  // The engine ignores this while its mode buttons are disabled or the state already matches.
  if (PlaybackEngine* e = playback_.Engine()) e->SetProjectorsActive(on);
}

void EngineControls::PlayFromProgram() {
  // With Sender::Program the engine does not poke Cadenz, which it does for a button press.
  if (PlaybackEngine* e = playback_.Engine()) e->BtnPlayClick(Sender::Program);
}

void EngineControls::EditFromProgram() {
  if (PlaybackEngine* e = playback_.Engine()) e->BtnEditClick(Sender::Program);
}

void EngineControls::PrepareProjectors() {
  if (PlaybackEngine* e = playback_.Engine()) e->BtnPrepareClick();
}

bool EngineControls::TakeClockIntoCue(std::uint16_t row) {
  PlaybackEngine* e = playback_.Engine();
  // The clock must lie between the neighbouring cues' times, ends included: between 100 and 200,
  // 200 is taken and 201 refused.
  return e != nullptr && e->TakeClockIntoCue(row);
}

ProjectorModel& EngineControls::Model() { return playback_.Model(); }
ControllerReplies& EngineControls::Replies() { return playback_.Replies(); }

void EngineControls::ReadReplies() {
  if (PlaybackEngine* e = playback_.Engine()) e->ReadReplies();
}

}  // namespace lumora
