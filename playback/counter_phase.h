// Where inside its 10 ms step the show clock's counter stands. The counter
// only says which step it is in; a cue's filler computed from it alone
// stands for up to one step more time than is really left, so its command
// would arrive up to 10 ms late. The ticks follow absolute 10 ms deadlines
// on CLOCK_MONOTONIC, so their phase stays put. A counter that tells when
// its ticks were due (liblmrtime's) gives the phase and the present step
// exactly; for one that does not, the phase is measured once, by watching
// the counter step a few times, and the time into the present step follows
// from the monotonic clock.
#pragma once

#include <cstdint>
#include <optional>

#include "playback/clock_counter.h"

namespace lumora {

class CounterPhase {
 public:
  // Takes the phase from the ticks' due times where the counter tells
  // them; otherwise watches the running counter step, `edges` times or for
  // at most limit_us, and keeps the phase. An edge is only ever seen late (the
  // watcher may be off its core when the counter moves, on a busy machine
  // for milliseconds), so of all the edges seen the one that puts the
  // phase earliest is taken. False (and no phase) when it did not step.
  bool Measure(ClockCounter& counter, std::int64_t limit_us = 120000, int edges = 10);
  // Microseconds into its step (0..9999) at a CLOCK_MONOTONIC time in
  // microseconds; nullopt before a measurement.
  std::optional<std::int64_t> IntoStepUs(std::int64_t now_us) const;
  // The counter's value and the CLOCK_MONOTONIC time (us) at which its
  // present step began, read together: from the counter itself where it
  // tells its ticks' due times. Otherwise, near a step's edge the counter
  // may or may not have moved yet (the tick wakes a little later some times
  // than others), so within EdgeGuardUs of an edge this waits until past
  // it first; nullopt before a measurement.
  struct Step {
    std::int32_t Value;
    std::int64_t BeganUs;
  };
  std::optional<Step> PresentStep(ClockCounter& counter) const;
  static constexpr std::int64_t EdgeGuardUs = 1000;

  // A known step edge, for tests: a step began at edge_us.
  void SetEdge(std::int64_t edge_us) { edgeUs_ = edge_us; }

  static std::int64_t NowUs();

 private:
  std::optional<std::int64_t> edgeUs_;
};

}  // namespace lumora
