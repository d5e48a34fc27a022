// The memory functions' conversation with the controller: reading the
// directory and uploading a show, line by line, each line acknowledged.
// It runs on the user-interface thread; every wait has its limit and lets
// the window breathe (Idle) while it waits, so the program never hangs on a
// controller that does not answer.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "controller/controller_commands.h"
#include "controller/memory_image.h"
#include "controller/replies.h"

namespace lumora {

// The millisecond clock of the waits and what runs while they wait.
class BusyWaits {
 public:
  virtual ~BusyWaits() = default;
  virtual std::int64_t NowMs() = 0;
  // Lets pending window messages run and sleeps a moment.
  virtual void Idle() = 0;
  // True once the program has been asked to end (a termination signal):
  // every wait then gives up at once, so that the exchange is out of the
  // way before the program closes the line.
  virtual bool Ended() { return false; }
};

// The plain version: CLOCK_MONOTONIC and a 2 ms sleep.
class SleepingWaits final : public BusyWaits {
 public:
  std::int64_t NowMs() override;
  void Idle() override;
};

struct MemoryExchange {
  ControllerLink& Link;
  ControllerReplies& Replies;
  BusyWaits& Waits;
};

// How long the directory reply may take, and the other fixed waits.
inline constexpr int DirectoryReplyMs = 500;
inline constexpr int SettleMs = 50;
inline constexpr int OpeningPauseMs = 200;

// Waits, at most limit_ms, until the transmit queue is empty. False when
// the limit passed or the wait was ended.
bool WaitQueueEmpty(MemoryExchange& ex, int limit_ms);
// Waits ms milliseconds, letting the window run; false when it was ended
// or the line was closed meanwhile.
bool Pause(MemoryExchange& ex, int ms);

// Before the memory functions read the line themselves: the transmit queue
// empties and the line settles (50 ms), so that the answers to what was
// sent (the Reset's identification) are there to be parsed. False when it
// was ended or the line is gone.
bool SettleLine(MemoryExchange& ex);

// The directory request and its reply (the projectors are already active,
// the line settled): pauses the reply parser while it reads. False when the reply had the
// wrong length; the directory then stays as it was.
bool ReadDirectory(MemoryExchange& ex, std::uint16_t hardware_type, MemoryDirectory& dir);

// The acknowledgement of one line: the queue empties, then one byte within
// limit_ms. True only for 'Y'.
bool WaitAcknowledge(MemoryExchange& ex, int limit_ms);

// Uploads the show into slot `slot`. gauge(b) is called before data line
// b (0..blocks). Stops at the first missing or wrong acknowledgement and
// returns false (the upload error).
bool UploadShow(MemoryExchange& ex, std::span<const CueRecord> records, int cue_count, std::uint16_t hardware_type,
                const HeaderFields& header, int slot, const std::function<void(int)>& gauge);

}  // namespace lumora
