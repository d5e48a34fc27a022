// The library-wide state of liblmrtime: the timer block, whether it is
// initialised, and the one periodic timer. The exports are thin calls into
// one instance of this; tests make their own, with a bus of their own.
#pragma once

#include <cstdint>

#include "lmrtime/tick_thread.h"
#include "lmrtime/timer_block.h"

namespace lumora::lmrtime {

class Library {
 public:
  explicit Library(PortBus& bus) : bus_(bus) {}
  ~Library() { Kill(); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // A second call does nothing: the first window stays the target.
  void Init(std::uint16_t window);
  // Stops the timer and releases the block.
  void Kill();
  // Starts the 10 ms tick (stopping one already running first) and returns
  // its id; 0 when uninitialised or when no thread could be started.
  std::uint16_t MakeTimer();
  void KillTimer();

  bool initialised() const { return block_ != nullptr; }
  std::uint16_t timerId() const { return timerId_; }
  bool timerRunning() const { return ticker_.running(); }
  // nullptr while uninitialised.
  TimerBlock* block() { return block_; }

 private:
  PortBus& bus_;
  TimerBlock* block_ = nullptr;
  bool locked_ = false;
  std::uint16_t timerId_ = 0;
  std::uint16_t lastTimerId_ = 0;
  TickThread ticker_;
};

}  // namespace lumora::lmrtime
