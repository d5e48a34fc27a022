// Playback as every program builds it, with or without a window: the
// projector model and the controller's reply state of the run, and the
// engine on them. lmr32 puts a window on it; lmrtool play and the
// benchmarks drive it from a loop.
#pragma once

#include "playback/playback_engine.h"

namespace lumora {

class PlaybackCore {
 public:
  PlaybackCore(CueTable& table, ControllerLink& link, HardwareIdentity& hardware, Settings& settings,
               ClockCounter& counter, MessageBoxService& messages, UiLanguage language,
               PlaybackPeers& peers = NoPlaybackPeers::Instance())
      : engine_(PlaybackContext{table, link, model_, replies_, hardware, settings, counter, messages, language,
                                peers}) {}
  PlaybackCore(const PlaybackCore&) = delete;
  PlaybackCore& operator=(const PlaybackCore&) = delete;

  PlaybackEngine& Engine() { return engine_; }
  ProjectorModel& Model() { return model_; }
  ControllerReplies& Replies() { return replies_; }

 private:
  ProjectorModel model_;
  ControllerReplies replies_;
  PlaybackEngine engine_;  // after what it works on
};

}  // namespace lumora
