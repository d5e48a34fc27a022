// Running the Play-mode dispatch of cues against a real transport, as the
// display timer does it every 200 ms, and checking what reached the
// controller stand-in: shared by the pacing benchmark and the end-to-end
// tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controller/controller_commands.h"
#include "controller/paced_send.h"
#include "show/cue_record.h"

namespace lumora {

// A show clock in 10 ms units and the CLOCK_MONOTONIC time at which it
// reached a given value.
class PacingClock {
 public:
  virtual ~PacingClock() = default;
  virtual std::int32_t ReadCounter() = 0;
  virtual std::int64_t MicrosAt(std::int32_t counter) = 0;
};

// A clock that counts from the moment it is made: counter c begins
// exactly c × 10 ms later.
class LocalPacingClock final : public PacingClock {
 public:
  LocalPacingClock();
  std::int32_t ReadCounter() override;
  std::int64_t MicrosAt(std::int32_t counter) override { return startUs_ + counter * std::int64_t{10000}; }

 private:
  std::int64_t startUs_;
};

// count cues, spread over span_steps ShowTime steps from first_step on,
// drawn from a fixed seed; one ALTN, DISS, FADE, TRAY, SNAP or REL each,
// which makes one command, or two for some with free_rates (N first).
// The last record is the blank entry row.
std::vector<CueRecord> MakePacingShow(int count, std::int32_t first_step, std::int32_t span_steps, unsigned seed,
                                      bool free_rates);

// Bytes as the controller takes them: commands end at CR, NUL is ignored
// and empty lines are no commands. The texts without their CR.
std::vector<std::string> SplitCommands(const std::string& bytes);

// The command texts (without CR, NULs and empty lines dropped) each cue
// produces, in order, from a zero mirror.
std::vector<std::vector<std::string>> ExpectedCommands(const std::vector<CueRecord>& records, int count);

// The 200 ms dispatch until every cue is queued, then waits (at most
// drain_limit_ms) for the transmit queue to drain. False when the queue did
// not drain.
bool RunPacedDispatch(ControllerLink& link, PacingRate rate, const std::vector<CueRecord>& records, int count,
                      PacingClock& clock, int drain_limit_ms);

struct LoggedCr {
  std::int64_t Us;  // by the stand-in's line model
  std::string Command;
  // When the stand-in read the CR off the line; Us where the log has no
  // read time.
  std::int64_t ReadUs = 0;
};
// Reads lumora-ctlsim's JSON-lines log.
std::vector<LoggedCr> ReadCtlsimLog(const std::string& path);

struct Lateness {
  std::vector<std::int64_t> Us;  // per command, CR time less cue time
  std::string Mismatch;          // empty when order and completeness hold
};
// Matches the log against the expected commands (skipping commands logged
// before the first one expected).
Lateness MeasureLateness(const std::vector<LoggedCr>& log, const std::vector<CueRecord>& records,
                         const std::vector<std::vector<std::string>>& expected, PacingClock& clock);

}  // namespace lumora

namespace lumora {

// The LMRTIME counter, with the moment the tick that made it 1 was due as
// the origin: its ticks follow absolute 10 ms deadlines from there. Start
// switches the clock on from 0; the card port must be set and the timer
// running.
class LmrtimePacingClock final : public PacingClock {
 public:
  // False when the counter did not move within a second.
  bool Start();
  std::int32_t ReadCounter() override;
  std::int64_t MicrosAt(std::int32_t counter) override { return oneUs_ + (counter - 1) * std::int64_t{10000}; }

 private:
  std::int64_t oneUs_ = 0;
};

}  // namespace lumora
