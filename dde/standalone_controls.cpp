/*
 * Runs the clock and the projector switch without a playback engine, by passing clock calls to
 * liblmrtime and switching the projectors directly over the controller link.
 */
#include "dde/standalone_controls.h"

#include <span>

#include "controller/prepare.h"
#include "lmrtime/lmrtime.h"

namespace lumora {

namespace {

// A drain for links that cannot say how their queue empties.
class NoDrain final : public TransmitDrain {
 public:
  bool WaitTransmitEmpty(int) override { return true; }
};

}  // namespace

StandaloneControls::StandaloneControls(ControllerLink& link, CueTable& table, Settings& settings,
                                       std::function<int()> grid_row, std::function<bool()> transport_available)
    : link_(link),
      table_(table),
      settings_(settings),
      gridRow_(std::move(grid_row)),
      transportAvailable_(std::move(transport_available)) {}

std::int32_t StandaloneControls::ReadCounter() { return READTIMECODE(); }
// One ShowTime unit is five counts of 10 ms: 200 becomes 1000, which is 10 s. SetCounter takes
// counts and does not multiply.
void StandaloneControls::SetClock(std::int32_t show_time) { SETTIMECODE(show_time * 5); }
void StandaloneControls::SetCounter(std::int32_t counter) { SETTIMECODE(counter); }
bool StandaloneControls::ClockRunning() { return GETCLKON() != 0; }
void StandaloneControls::SetClockRunning(bool on) { SETCLKON(on ? 1 : 0); }

void StandaloneControls::SetProjectorsActive(bool on) {
  if (on == link_.ProjectorsActive) return;
  // One record more than there are cues, because row may equal CueCount: 12 cues give records 0 to
  // 12. A grid row outside that range becomes 12.
  std::span<const CueRecord> records(&table_[0], static_cast<std::size_t>(table_.CueCount()) + 1);
  if (on) {
    int row = gridRow_ ? gridRow_() : 0;
    if (row < 0 || row > table_.CueCount()) row = table_.CueCount();
    SwitchProjectorsOn(link_, model_, records, table_.CueCount(), static_cast<std::uint16_t>(row),
                       settings_.TimecodeInput, settings_.TcTolerance);
  } else {
    NoDrain none;
    // The cast gives null when there is no transport or it cannot report its queue; none then
    // answers at once.
    auto* drain = dynamic_cast<TransmitDrain*>(link_.Transport);
    SwitchProjectorsOff(link_, drain ? *drain : none);
  }
}

}  // namespace lumora
