#include "playback/counter_phase.h"

#include <time.h>

namespace lumora {

std::int64_t CounterPhase::NowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1'000'000 + ts.tv_nsec / 1000;
}

bool CounterPhase::Measure(ClockCounter& counter, std::int64_t limit_us) {
  const std::int64_t until = NowUs() + limit_us;
  const std::int32_t start = counter.Read();
  while (NowUs() < until) {
    if (counter.Read() != start) {
      edgeUs_ = NowUs();
      return true;
    }
  }
  return false;
}

std::optional<std::int64_t> CounterPhase::IntoStepUs(std::int64_t now_us) const {
  if (!edgeUs_) return std::nullopt;
  std::int64_t d = (now_us - *edgeUs_) % 10000;
  if (d < 0) d += 10000;
  return d;
}

std::optional<CounterPhase::Step> CounterPhase::PresentStep(ClockCounter& counter) const {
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

std::optional<std::int64_t> CounterPhase::IntoStepUs() const { return IntoStepUs(NowUs()); }

}  // namespace lumora
