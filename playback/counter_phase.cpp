#include "playback/counter_phase.h"

#include "base/monotonic_clock.h"
#include "base/real_time.h"

namespace lumora {

std::int64_t CounterPhase::NowUs() { return MonotonicUs(); }

bool CounterPhase::Measure(ClockCounter& counter, std::int64_t limit_us, int edges) {
  if (const auto at = counter.ReadAtTick()) {
    edgeUs_ = at->DueUs;
    return true;
  }
  // A thread of normal priority on a busy machine may be on its core only
  // for moments a dozen milliseconds apart and then see every edge late;
  // for the measurement it runs at real-time priority where allowed.
  ScopedRealTime raised(1);
  const std::int64_t until = NowUs() + limit_us;
  std::int32_t last = counter.Read();
  std::optional<std::int32_t> first;
  std::optional<std::int64_t> best;
  int seen = 0;
  while (seen < edges && NowUs() < until) {
    const std::int32_t value = counter.Read();
    if (value == last) continue;
    const std::int64_t now = NowUs();
    last = value;
    if (!first) first = value;
    // Where this edge puts the first one seen; the earliest is the truest,
    // since an edge is only ever seen late.
    const std::int64_t at = now - std::int64_t{value - *first} * 10000;
    if (!best || at < *best) best = at;
    ++seen;
  }
  if (!best) return false;
  edgeUs_ = best;
  return true;
}

std::optional<std::int64_t> CounterPhase::IntoStepUs(std::int64_t now_us) const {
  if (!edgeUs_) return std::nullopt;
  std::int64_t d = (now_us - *edgeUs_) % 10000;
  if (d < 0) d += 10000;
  return d;
}

std::optional<CounterPhase::Step> CounterPhase::PresentStep(ClockCounter& counter) const {
  if (const auto at = counter.ReadAtTick()) return Step{at->Value, at->DueUs};
  if (!edgeUs_) return std::nullopt;
  auto clear = [](std::int64_t into) { return into >= EdgeGuardUs && into < 10000 - EdgeGuardUs; };
  // At most one guard band on each side of an edge to wait out.
  const std::int64_t until = NowUs() + 3 * EdgeGuardUs;
  for (;;) {
    const std::int64_t before = NowUs();
    const std::int64_t into = *IntoStepUs(before);
    if (clear(into)) {
      const std::int32_t value = counter.Read();
      const std::int64_t after = NowUs();
      if (after - before + into < 10000 - EdgeGuardUs) return Step{value, before - into};
    }
    if (NowUs() > until) return std::nullopt;
  }
}

}  // namespace lumora
