#include "bench/pacing_run.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <fstream>
#include <random>
#include <thread>

#include "controller/memory_transport.h"
#include "controller/transmit_drain.h"
#include "controller/transport.h"
#include "lmrtime/lmrtime.h"
#include "show/show_time.h"

namespace lumora {

namespace {

std::int64_t NowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

void SleepUntilUs(std::int64_t us) {
  timespec ts{static_cast<time_t>(us / 1'000'000), static_cast<long>(us % 1'000'000) * 1000};
  // The deadline is absolute, so going back to sleep after a signal does not lengthen the wait.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace

LocalPacingClock::LocalPacingClock() : startUs_(NowUs()) {}

// Division drops the part of a step not yet over: 25,000 us after the start reads as 2.
std::int32_t LocalPacingClock::ReadCounter() { return static_cast<std::int32_t>((NowUs() - startUs_) / 10000); }

bool LmrtimePacingClock::Start() {
  SETCLKON(0);
  SETTIMECODE(0);
  SETCLKON(1);
  // The library tells when the tick that made the counter's value was
  // due; the ticks after it follow at 10 ms each, so the moment of step 1
  // follows exactly, as the program itself reads it.
  const std::int64_t until = NowUs() + 1'000'000;
  for (;;) {
    std::int64_t due_ns = 0;
    const std::int32_t k = READTICKTIME(&due_ns);
    if (k >= 1 && due_ns != 0) {
      // If step 3 was due at 5,020,000 us, step 1 was due at 5,000,000, and MicrosAt(3) gives
      // 5,020,000 again. Noticing the tick late therefore does not shift the origin.
      oneUs_ = due_ns / 1000 - std::int64_t{k - 1} * 10000;
      return true;
    }
    if (NowUs() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::int32_t LmrtimePacingClock::ReadCounter() { return READTIMECODE(); }

std::vector<CueRecord> MakePacingShow(int count, std::int32_t first_step, std::int32_t span_steps, unsigned seed,
                                      bool free_rates) {
  // The draws are reduced with % and taken in a fixed order, so a seed gives the same show
  // everywhere. Adding or reordering a draw changes every cue after it.
  std::mt19937 rng(seed);
  // Even slots with a random place inside each, so that cues keep apart
  // by at least two thirds of a slot.
  const std::int32_t slot = std::max<std::int32_t>(1, span_steps / std::max(count, 1));
  const CueType types[] = {CueType::Altn, CueType::Diss, CueType::Fade, CueType::Tray, CueType::Snap, CueType::Rel};
  std::vector<CueRecord> records(static_cast<std::size_t>(count) + 1);
  for (int i = 0; i < count; ++i) {
    CueRecord& r = records[static_cast<std::size_t>(i)];
    // 240 cues over 1200 steps from step 80 give slots of 5 and an offset of 0 or 1, so cue 1
    // falls on 85 or 86. Times rise from cue to cue, which the dispatch relies on.
    r.Time = first_step + i * slot + static_cast<std::int32_t>(rng() % static_cast<unsigned>(slot / 3 + 1));
    r.Type = static_cast<std::uint8_t>(types[rng() % 6]);
    r.Target = static_cast<std::uint16_t>(1u << (rng() % 4));
    // Rate 5 (2.5 s) has no code of its own: the N command goes first.
    r.Param = static_cast<std::uint8_t>(free_rates && rng() % 2 == 0 ? 5 : 2);
    r.Level = static_cast<std::uint8_t>(1 + rng() % 10);
  }
  return records;
}

std::vector<std::string> SplitCommands(const std::string& bytes) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : bytes) {
    if (c == '\0') continue;
    if (c == '\r') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // Text after the last CR is an unfinished command and is dropped.
  return out;
}

std::vector<std::vector<std::string>> ExpectedCommands(const std::vector<CueRecord>& records, int count) {
  MemoryTransport rec;
  ControllerLink link;
  link.ProjectorsActive = true;
  link.Transport = &rec;
  std::vector<std::vector<std::string>> out;
  for (int i = 0; i < count; ++i) {
    // Only the bytes are cleared; the link stays, so each cue is sent against whatever state the
    // earlier ones left in it.
    rec.bytes.clear();
    SendCue(link, records, static_cast<std::uint16_t>(count), static_cast<std::uint16_t>(i));
    out.push_back(SplitCommands(rec.bytes));
  }
  return out;
}

bool RunPacedDispatch(ControllerLink& link, PacingRate rate, const std::vector<CueRecord>& records, int count,
                      PacingClock& clock, int drain_limit_ms) {
  int send = 0;
  std::int64_t tick = NowUs();
  while (send < count) {
    std::int32_t k = clock.ReadCounter();
    while (send < count) {
      const CueRecord& s = records[static_cast<std::size_t>(send)];
      // The first cue beyond the look-ahead ends the pass, so records must be in time order.
      if (CounterOfShowTime(s.Time) > static_cast<std::int64_t>(k) + PacingLookAheadTicks) break;
      PacedSend sent =
          SendPacedCue(link, rate, records, static_cast<std::uint16_t>(count), static_cast<std::uint16_t>(send), k);
      // send has not moved on, so the same cue is tried again at the next tick.
      if (sent == PacedSend::QueueFull) break;
      ++send;
    }
    // Stepping from the previous deadline rather than from now keeps a slow pass from delaying the
    // later ticks.
    tick += 200'000;
    SleepUntilUs(tick);
  }
  auto* drain = dynamic_cast<TransmitDrain*>(link.Transport);
  if (drain != nullptr) return drain->WaitTransmitEmpty(drain_limit_ms);
  std::int64_t until = NowUs() + std::int64_t{drain_limit_ms} * 1000;
  while (link.Transport->TransmitQueueCount() != 0) {
    if (NowUs() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::vector<LoggedCr> ReadCtlsimLog(const std::string& path) {
  std::vector<LoggedCr> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // {"us":N,"read_us":M,"cmd":"TEXT"}; the texts here hold no escapes
    // but a backslash command, written as \\.
    std::size_t us = line.find("\"us\":");
    std::size_t cmd = line.find(",\"cmd\":\"");
    // The 10 is the 8 characters of the cmd key with its opening quote plus the closing quote and
    // brace, so the length taken for raw below cannot go negative.
    if (us == std::string::npos || cmd == std::string::npos || line.size() < cmd + 10) continue;
    LoggedCr e;
    e.Us = std::stoll(line.substr(us + 5));
    const std::size_t read = line.find(",\"read_us\":");
    // A read_us found after the cmd key would be part of the command's text, so it is not taken as
    // a time.
    e.ReadUs = read != std::string::npos && read < cmd ? std::stoll(line.substr(read + 11)) : e.Us;
    std::string raw = line.substr(cmd + 8, line.size() - cmd - 8 - 2);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
      e.Command += raw[i];
    }
    out.push_back(e);
  }
  return out;
}

Lateness MeasureLateness(const std::vector<LoggedCr>& log, const std::vector<CueRecord>& records,
                         const std::vector<std::vector<std::string>>& expected, PacingClock& clock) {
  Lateness result;
  std::vector<std::pair<std::string, std::int32_t>> flat;  // command, cue time in ShowTime
  // A cue with two commands gives two entries with the same time, so both are measured against the
  // one moment.
  for (std::size_t i = 0; i < expected.size(); ++i)
    for (const std::string& c : expected[i]) flat.emplace_back(c, records[i].Time);
  std::size_t at = 0;
  // Skip anything the stand-in saw before the show (a Reset, say).
  while (at < log.size() && !flat.empty() && log[at].Command != flat[0].first) ++at;
  // A short log is reported, but the commands that did arrive are still measured.
  if (log.size() - at < flat.size()) {
    result.Mismatch =
        "the stand-in logged " + std::to_string(log.size() - at) + " of " + std::to_string(flat.size()) + " commands";
  }
  for (std::size_t i = 0; i < flat.size() && at + i < log.size(); ++i) {
    if (log[at + i].Command != flat[i].first) {
      result.Mismatch = "command " + std::to_string(i) + ": expected " + flat[i].first + ", got " + log[at + i].Command;
      // Past a wrong or missing command the pairs would be shifted, so nothing after it is
      // measured.
      break;
    }
    // Positive is late, negative early: a cue at counter 100 on a clock whose counter 0 fell at 0
    // us is due at 1,000,000, so a CR at 1,000,400 gives 400.
    result.Us.push_back(log[at + i].Us - clock.MicrosAt(static_cast<std::int32_t>(CounterOfShowTime(flat[i].second))));
  }
  return result;
}

}  // namespace lumora
