#include "playback/program_timecode.h"

#include "controller/replies.h"
#include "playback/playback_engine.h"
#include "timecode/ltc_texts.h"

namespace lumora {

ClockReading ProgramClockReader::Read() {
  CounterPhase phase;
  {
    std::lock_guard lock(mutex_);
    if (wave_) return *wave_;
    phase = phase_;
  }
  // Outside the lock: placing a step may wait up to a millisecond for its
  // edge, and the main thread should not wait on that.
  return CounterClockReader(counter_, phase).Read();
}

void ProgramClockReader::Tick(const std::optional<ClockReading>& wave) {
  // The phase is measured once, the first time the counter runs; the
  // ticks keep it from then on.
  std::optional<CounterPhase> measured;
  if (!measured_ && counter_.IsOn()) {
    CounterPhase p;
    if (p.Measure(counter_)) measured = p;
  }
  std::lock_guard lock(mutex_);
  if (measured) {
    phase_ = *measured;
    measured_ = true;
  }
  wave_ = wave;
}

ProgramTimecode::ProgramTimecode(PlaybackEngine& engine, ControllerReplies& replies, UiLanguage language)
    : engine_(engine), replies_(replies), language_(language), status_(language), clock_(engine.Clock().Counter()) {}

ProgramTimecode::~ProgramTimecode() { Stop(); }

void ProgramTimecode::Stop() {
  if (out_) out_->Stop();
  out_.reset();
  if (receiver_) receiver_->Stop();
  receiver_.reset();
  feed_.reset();
  replies_.TimecodeFromLtc = false;
}

std::vector<std::string> ProgramTimecode::Use(const TimecodeSettings& settings) {
  Stop();
  settings_ = settings;
  status_ = LtcStatusReport(language_);
  std::vector<std::string> failures;
  if (settings.Input == TimecodeSource::Ltc) {
    // From now on TC ext is the LTC's, also while its input is missing:
    // a controller's tape time code is not what the user chose.
    replies_.TimecodeFromLtc = true;
    LtcFollowerSettings follower;
    follower.Fps = settings.LtcFps;
    follower.Offset = settings.LtcOffset;
    CaptureFailure failure;
    if (auto capture = MakeAudioCapture(settings.LtcDevice, failure)) {
      receiver_ = std::make_unique<LtcReceiver>(std::move(capture), follower);
      if (!receiver_->Start(failure)) receiver_.reset();
    }
    if (receiver_) {
      feed_ = std::make_unique<LtcClockFeed>(engine_.Timecode());
    } else {
      failures.push_back(LtcInputFailedText(language_, settings.LtcDevice, failure.Detail));
    }
  }
  if (settings.LtcOut != "off") {
    CaptureFailure failure;
    auto device = MakeAudioStreamOut(settings.LtcOut, failure);
    if (device) {
      out_ = std::make_unique<LtcOut>(std::move(device), clock_, settings.LtcOutFps, settings.LtcOffset);
      if (!out_->Start(failure)) out_.reset();
    }
    if (!out_) failures.push_back(LtcOutputFailedText(language_, settings.LtcOut, failure.Detail));
  }
  return failures;
}

void ProgramTimecode::BeforeTick(const std::optional<ClockReading>& wave) {
  const std::int64_t now = CounterPhase::NowUs();
  if (out_) clock_.Tick(wave);
  states_.clear();
  if (!receiver_) return;
  const std::vector<LtcReading> readings = receiver_->Take();
  for (const LtcReading& r : readings) states_.push_back(r.Frame.State);
  feed_->Tick(readings, receiver_->State(), now);
  jumpTaken_ = engine_.Clock().JumpFlag();
}

void ProgramTimecode::WaveStopped() {
  if (out_) clock_.Tick(std::nullopt);
}

void ProgramTimecode::AfterTick() {
  if (!receiver_) return;
  if (auto failure = receiver_->Failure()) {
    // The input broke off: the clock stands from now on, and the bar says
    // why for as long as the program's messages are held.
    engine_.HoldMessage(LtcInputFailedText(language_, settings_.LtcDevice, failure->Detail));
    receiver_->Stop();
    receiver_.reset();
    feed_.reset();
    return;
  }
  LtcTickState now;
  now.FrameStates = states_;
  now.State = receiver_->State();
  now.SignalRate = receiver_->SignalRate();
  now.FpsMismatch = receiver_->FpsMismatch();
  now.Setting = settings_.LtcFps;
  auto text = status_.Tick(now, engine_.ClockSource() == ClockSourceTcExt);
  if (!text) return;
  // The engine has just told the jump; a signal found or lost in the same
  // tick is told beside it, so that neither hides the other.
  if (jumpTaken_ && *text != LtcStateText(language_, LtcState::Jump, now.SignalRate)) {
    *text += std::string(" \xE2\x80\x93 ") + JumpMessage(language_);
  }
  engine_.HoldMessage(*text);
}

std::optional<std::int64_t> ProgramTimecode::LatencyUs() const {
  if (!receiver_) return std::nullopt;
  return receiver_->LatencyUs();
}

}  // namespace lumora
