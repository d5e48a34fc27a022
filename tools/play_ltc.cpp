/*
 * Connects a playback run to LTC in both directions. Configure settles device, frame rate and
 * offset, and Start opens the input with them, so Configure has to come first. StartOut sets up
 * the output from the show clock separately, and either direction works without the other. Tick
 * then carries what was received to the engine and reports changes on stderr, until Stop releases
 * both ends.
 */
#include "tools/play_ltc.h"

#include <iostream>

#include "timecode/ltc_texts.h"

namespace lumora::tool {

int TakePlayLtcOption(const std::vector<std::string>& args, std::size_t& i, PlayLtcOptions& options) {
  // Stays null when args[i] is none of the three names. An option given twice keeps its last
  // value.
  std::optional<std::string>* into = nullptr;
  if (args[i] == "--ltc-device") into = &options.Device;
  if (args[i] == "--ltc-offset") into = &options.Offset;
  if (args[i] == "--ltc-fps") into = &options.Fps;
  if (!into) return 0;
  if (i + 1 >= args.size()) return -1;
  *into = args[++i];
  return 1;
}

bool PlayLtc::Configure(const PlayLtcOptions& options, const TimecodeSettings& settings, UiLanguage language,
                        std::string& message) {
  language_ = language;
  device_ = options.Device.value_or(settings.LtcDevice);
  if (!ValidLtcDevice(device_, false)) {
    message = PickText(language, "--ltc-device: unbekanntes Gerät ", "--ltc-device: no such kind of device ",
                       "--ltc-device: onbekend apparaat ") + device_;
    return false;
  }
  // The setting applies first and a given option replaces it; the offset below follows the same
  // pattern.
  follower_.Fps = settings.LtcFps;
  if (options.Fps) {
    const auto fps = ParseLtcFps(*options.Fps);
    if (!fps) {
      message = std::string("--ltc-fps: auto, 24, 25, 29.97df ") + PickText(language, "oder", "or", "of") + " 30";
      return false;
    }
    follower_.Fps = *fps;
  }
  // The offset is settled after the rate, because ParseLtcOffset reads the label against
  // follower_.Fps.
  follower_.Offset = settings.LtcOffset;
  if (options.Offset) {
    const auto label = ParseLtcOffset(*options.Offset, follower_.Fps);
    if (!label) {
      message = PickText(language, "--ltc-offset: kein Zeitcode: ", "--ltc-offset: not a timecode: ",
                         "--ltc-offset: geen tijdcode: ") + *options.Offset;
      return false;
    }
    follower_.Offset = *label;
  }
  return true;
}

// Opening the device and starting the receiver share one failure record, so a single message
// serves both. After a failure receiver_ is empty, and Tick leaves the input alone.
bool PlayLtc::Start(UiLanguage language, std::string& message) {
  CaptureFailure failure;
  auto capture = MakeAudioCapture(device_, failure);
  if (capture) {
    receiver_ = std::make_unique<LtcReceiver>(std::move(capture), follower_);
    if (receiver_->Start(failure)) return true;
    receiver_.reset();
  }
  message = PickText(language, "LTC-Eingang ", "LTC input ", "LTC-ingang ") + device_ + ": " +
            (failure.Detail.empty() ? PickText(language, "nicht verfügbar", "not available", "niet beschikbaar")
                                    : failure.Detail);
  return false;
}

bool PlayLtc::StartOut(const TimecodeSettings& settings, ClockCounter& counter, UiLanguage language,
                       std::string& message) {
  // No output wanted counts as success; out_ stays empty.
  if (settings.LtcOut == "off") return true;
  CaptureFailure failure;
  // Kept as a pointer that Tick reads while out_ exists, so the caller's counter must live at
  // least until Stop.
  counter_ = &counter;
  // Made before out_, which is built on it.
  outClock_ = std::make_unique<CounterClockReader>(counter, phase_);
  out_ = std::make_unique<LtcOut>(MakeAudioStreamOut(settings.LtcOut, failure), *outClock_, settings.LtcOutFps,
                                  settings.LtcOffset);
  if (out_->Start(failure)) return true;
  out_.reset();
  message = PickText(language, "LTC-Ausgang ", "LTC output ", "LTC-uitgang ") + settings.LtcOut + ": " +
            (failure.Detail.empty() ? PickText(language, "nicht verfügbar", "not available", "niet beschikbaar")
                                    : failure.Detail);
  return false;
}

void PlayLtc::Tick(PlaybackEngine& engine) {
  // LTC out places the counter's steps by their phase, measured once the
  // counter runs.
  if (out_ && !phaseMeasured_ && counter_->IsOn()) phaseMeasured_ = phase_.Measure(*counter_);
  // Stands after the phase step so that the output gets its phase even when no input is followed.
  if (!receiver_) return;
  // Made on the first tick with an input, when the engine is at hand, and tied to that engine's
  // time code from then on.
  if (!feed_) feed_ = std::make_unique<LtcClockFeed>(engine.Timecode());
  const auto readings = receiver_->Take();
  const LtcState state = receiver_->State();
  feed_->Tick(readings, state, MonotonicUs());
  // shown_ starts empty, so the first state is reported too; later only a change is.
  if (shown_ != state) {
    shown_ = state;
    std::cerr << "lmrtool play: " << LtcStateText(language_, state, receiver_->SignalRate()) << "\n";
  }
  if (receiver_->FpsMismatch() && !mismatchShown_) {
    mismatchShown_ = true;
    std::cerr << "lmrtool play: " << LtcFpsMismatchText(language_, *receiver_->SignalRate(), follower_.Fps.Rate)
              << "\n";
  }
  if (auto failure = receiver_->Failure(); failure && receiver_) {
    std::cerr << "lmrtool play: " << PickText(language_, "LTC-Eingang ", "LTC input ", "LTC-ingang ") << device_
              << ": " << failure->Detail << "\n";
    // With the receiver gone, later ticks return early: the failure is told once, and the output
    // goes on.
    receiver_.reset();
  }
}

// Both ends are checked, so this may follow a failed start or an earlier Stop.
void PlayLtc::Stop() {
  if (out_) out_->Stop();
  out_.reset();
  if (receiver_) receiver_->Stop();
  receiver_.reset();
}

}  // namespace lumora::tool
