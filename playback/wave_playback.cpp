/*
 * Turns a cue index into a playing wave: the cue's time positions the file, the factory makes an
 * output, and the player takes it over. Each buffer the player fills goes through cues_ before it
 * is heard.
 */
#include "playback/wave_playback.h"

namespace lumora {

WavePlayback::WavePlayback(WavePlayer& player, SoftwareStream& stream, SoftwareController& controller,
                           DataTrackFrames& frames, const CueTable& table, OutputFactory makeOutput)
    : player_(player), cues_{stream, controller, frames, table, {}}, makeOutput_(std::move(makeOutput)) {
  player_.SetOnBufferFilled([this](std::span<std::uint8_t> data, std::size_t filled) {
    MMWaveOutBufferFilled(cues_, data, filled, player_.PositionMs());
  });
}

void WavePlayback::StartWaveOutput(std::uint16_t index) {
  failure_ = {};
  // Time counts in steps of 50 ms, so 20 becomes 1000 ms. An index above CueCount starts the wave
  // at 0.
  const std::int64_t ms = index <= cues_.Table.CueCount() ? std::int64_t{cues_.Table[index].Time} * 50 : 0;
  if (!player_.File().IsOpen()) {
    failure_ = {WaveOutputError::NoWaveFile, ""};
    return;
  }
  if (!player_.SetPositionMs(ms)) {
    player_.Stop();
    failure_ = {WaveOutputError::NoWaveFile, ""};
    return;
  }
  std::unique_ptr<WaveOutput> output = makeOutput_ ? makeOutput_(failure_) : nullptr;
  if (!output) {
    // A factory may return nothing without giving a reason.
    if (failure_.Error == WaveOutputError::None) failure_.Error = WaveOutputError::BadSetting;
    return;
  }
  if (!player_.Start(std::move(output), failure_)) return;
  playing_ = true;
}

void WavePlayback::StopWavePlay() {
  player_.Stop();
  playing_ = false;
}

}  // namespace lumora
