// A lost line to the show controller as lmr32 tells it. A watch on the
// line runs beside the display tick. When the line goes, the show leaves
// Play and the projectors count as inactive (nothing reaches them now);
// the message bar says so while the line stays lost, and a box tells why.
// The show itself stays as it is. Once the device is there again under its
// configured name, a question offers to reconnect; after a yes the user
// goes on with Sync and Play.
//
// The boxes are never opened from inside the tick: they are queued to the
// event loop and shown one after the other.
#pragma once

#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>

#include "base/ui_language.h"
#include "base/ui_services.h"
#include "controller/line_watch.h"

namespace lumora {

class PlaybackEngine;

class LineNotice final : public QObject, private LineEvents {
 public:
  // How often the line is looked at.
  static constexpr int PollEveryMs = 200;

  LineNotice(PlaybackEngine& engine, ControllerLink& link, ReopenableLine& line, MessageBoxService& messages,
             UiLanguage language);

  const LineWatch& Watch() const { return watch_; }

 private:
  void Tick();
  void LineLost(const LinkLoss& loss) override;
  void LineBack(const std::string& device) override;
  void AskToReconnect(const std::string& device);
  // Boxes wait their turn in the event loop.
  void Queue(std::function<void()> box);
  void ShowNextBox();

  PlaybackEngine& engine_;
  MessageBoxService& messages_;
  UiLanguage language_;
  LineWatch watch_;
  QTimer timer_;
  std::string barText_;  // held in the message bar while the line is lost
  std::deque<std::function<void()>> boxes_;
  bool boxOpen_ = false;
};

}  // namespace lumora
