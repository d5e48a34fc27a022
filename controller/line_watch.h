// Watching the line to the show controller: its loss, and its device
// coming back. A line goes away when the program at its far end ends or a
// USB serial adapter is pulled; the port then finds its descriptor hung up
// or a write failed, and the transport says so through Loss(). A line
// that only stops taking bytes shows as refused writes on the link.
//
// Both programs poll one watch from their display tick:
//
//   LineWatch watch(link, line, events);     // line: how to find it again
//   watch.Poll(now_ms);                      // every tick
//     -> events.LineLost(loss)               // once per loss
//     -> events.LineBack(device)             // its device is there again
//   watch.Reconnect();                       // the user said yes
//
// lmr32 tells the user and offers to reconnect; lmrtool play ends with the
// reason. Everything runs on the thread that drives the link.
#pragma once

#include <cstdint>
#include <string>

#include "controller/controller_commands.h"
#include "controller/transport.h"

namespace lumora {

// What the watch has to tell.
class LineEvents {
 public:
  virtual ~LineEvents() = default;
  // The line stopped carrying bytes; told once for each loss.
  virtual void LineLost(const LinkLoss& loss) = 0;
  // The lost line's device is there again under its name; Reconnect
  // takes it, Decline leaves it.
  virtual void LineBack(const std::string& device) = 0;
};

// A line that can be looked for again after its loss and opened anew.
class ReopenableLine {
 public:
  virtual ~ReopenableLine() = default;
  // Lets the lost device go (its descriptor and lock), so that the name
  // can come back and be opened.
  virtual void Release() = 0;
  // The name the line is looked for under.
  virtual std::string DeviceName() = 0;
  // True when a device is there under the name now.
  virtual bool DevicePresent() = 0;
  // Opens the line again under its name; false with the reason.
  virtual bool Reopen(std::string& reason) = 0;
};

// A line that never comes back: the card (its ring only stops taking
// bytes when the card is stuck), or a run that ends when the line goes.
class NoReopen final : public ReopenableLine {
 public:
  explicit NoReopen(std::string name) : name_(std::move(name)) {}
  void Release() override {}
  std::string DeviceName() override { return name_; }
  bool DevicePresent() override { return false; }
  bool Reopen(std::string& reason) override {
    reason = "cannot be opened again";
    return false;
  }

 private:
  std::string name_;
};

enum class LineState {
  Up,        // carries bytes
  Lost,      // gone; its device is looked for
  Back,      // its device is there again; waiting for Reconnect or Decline
  Declined,  // left closed; a new refused write makes it Lost again
};

class LineWatch {
 public:
  // How often a lost line's device is looked for.
  static constexpr std::int64_t LookEveryMs = 1000;

  LineWatch(ControllerLink& link, ReopenableLine& line, LineEvents& events);

  // From the display tick; now_ms on any monotonic clock.
  void Poll(std::int64_t now_ms);
  // After LineBack: opens the line again. True when it carries bytes
  // again; false when it could not be opened (LastLoss() says why), and
  // the device is looked for again.
  bool Reconnect();
  // After LineBack: the line stays closed until a write is refused again
  // (the user pressed Sync), which counts as a new loss.
  void Decline();

  LineState State() const { return state_; }
  // The last loss told (or the reason a reconnect failed).
  const LinkLoss& LastLoss() const { return loss_; }

 private:
  void Lose(const LinkLoss& loss);

  ControllerLink& link_;
  ReopenableLine& line_;
  LineEvents& events_;
  LineState state_ = LineState::Up;
  LinkLoss loss_;
  std::uint32_t refusedSeen_;
  std::int64_t nowMs_ = 0;
  std::int64_t nextLookMs_ = 0;
};

}  // namespace lumora
