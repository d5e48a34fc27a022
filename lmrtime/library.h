// The library-wide state of liblmrtime: the timer block, whether it is
// initialised, and the one periodic timer. The exports are thin calls into
// one instance of this; tests make their own and hand it a bus of their
// own. Everything the core needs comes in as an argument: it reads no
// settings and picks no port bus itself.
#pragma once

#include <cstdint>

#include "lmrtime/tick_thread.h"
#include "lmrtime/timer_block.h"

namespace lumora::lmrtime {

class Library {
 public:
  Library() = default;
  ~Library() { Kill(); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Allocates the zeroed block (locked in memory where permitted) and
  // stores window in it. A second call does nothing: the first window
  // stays the target. Stays uninitialised when no memory is to be had.
  void Init(std::uint16_t window);
  // Stops the timer and releases the block; bytes still queued are lost.
  void Kill();
  // Starts the 10 ms tick on bus (stopping one already running first) and
  // returns its id, 1..65535, a new one each call; 0 when uninitialised or
  // when no thread could be started. bus must have its backend chosen
  // already and outlive the timer: the tick polls it until KillTimer.
  std::uint16_t MakeTimer(PortBus& bus);
  // Stops the tick and waits for the one under way; harmless when none runs.
  void KillTimer();

  bool Initialised() const { return block_ != nullptr; }
  // 0 while no timer runs.
  std::uint16_t TimerId() const { return timerId_; }
  bool TimerRunning() const { return ticker_.Running(); }
  // nullptr while uninitialised.
  TimerBlock* Block() { return block_; }

 private:
  TimerBlock* block_ = nullptr;
  bool locked_ = false;
  std::uint16_t timerId_ = 0;
  std::uint16_t lastTimerId_ = 0;
  TickThread ticker_;
};

}  // namespace lumora::lmrtime
