#include "controller/memory_exchange.h"

#include <time.h>

#include <string>

namespace lumora {

std::int64_t SleepingWaits::NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SleepingWaits::Idle() {
  timespec ts{0, 2'000'000};
  nanosleep(&ts, nullptr);
}

namespace {

// The line, unless the exchange is to stop: ended, or the line is gone.
// Every wait looks at it afresh after each Idle, as the event loop may have
// closed it in the meantime.
ControllerTransport* LineToGoOn(MemoryExchange& ex) { return ex.Waits.Ended() ? nullptr : ex.Link.Transport; }

// The parser runs again whichever way the exchange leaves.
class ParserPaused {
 public:
  explicit ParserPaused(ControllerReplies& r) : replies_(r), was_(r.Paused) { replies_.Paused = true; }
  ~ParserPaused() { replies_.Paused = was_; }
  ParserPaused(const ParserPaused&) = delete;
  ParserPaused& operator=(const ParserPaused&) = delete;

 private:
  ControllerReplies& replies_;
  bool was_;
};

}  // namespace

bool WaitQueueEmpty(MemoryExchange& ex, int limit_ms) {
  const std::int64_t until = ex.Waits.NowMs() + limit_ms;
  while (true) {
    if (ex.Waits.Ended()) return false;
    ControllerTransport* t = ex.Link.Transport;
    if (t == nullptr || t->TransmitQueueCount() == 0) return true;
    if (ex.Waits.NowMs() >= until) return false;
    ex.Waits.Idle();
  }
}

bool Pause(MemoryExchange& ex, int ms) {
  const std::int64_t until = ex.Waits.NowMs() + ms;
  while (ex.Waits.NowMs() < until) {
    if (LineToGoOn(ex) == nullptr) return false;
    ex.Waits.Idle();
  }
  return LineToGoOn(ex) != nullptr;
}

bool SettleLine(MemoryExchange& ex) {
  if (ex.Link.Transport == nullptr) return false;
  WaitQueueEmpty(ex, TransmitDrainLimitMs);
  return Pause(ex, SettleMs);
}

bool ReadDirectory(MemoryExchange& ex, std::uint16_t hardware_type, MemoryDirectory& dir) {
  ControllerTransport* t = LineToGoOn(ex);
  if (t == nullptr) return false;
  std::string received;
  {
    ParserPaused paused(ex.Replies);
    t->FlushReceive();
    SendMemoryRequest(ex.Link, FlashFamily(hardware_type) ? 0xFFFC : 0xFFFE);
    // The request itself takes a few milliseconds on the line; the reply's
    // 500 ms count from when it was handed over, as the controller expects.
    if (!Pause(ex, DirectoryReplyMs)) return false;
    t = LineToGoOn(ex);
    if (t == nullptr) return false;
    std::size_t n = t->ReceiveQueueCount();
    if (n > MaxDirectoryBytes) n = MaxDirectoryBytes;
    for (std::size_t i = 0; i < n; ++i) received += static_cast<char>(t->ReadByte());
  }
  t->FlushReceive();
  return ParseDirectory(CollectDirectoryReply(received), hardware_type, dir);
}

bool WaitAcknowledge(MemoryExchange& ex, int limit_ms) {
  if (ex.Link.Transport == nullptr) return false;
  // A line that never leaves cannot be acknowledged; the limit keeps a
  // stuck line from holding the window.
  if (!WaitQueueEmpty(ex, TransmitDrainLimitMs)) return false;
  const std::int64_t until = ex.Waits.NowMs() + limit_ms;
  while (true) {
    ControllerTransport* t = LineToGoOn(ex);
    if (t == nullptr) return false;
    if (t->ReceiveQueueCount() > 0) return t->ReadByte() == 'Y';
    if (ex.Waits.NowMs() >= until) return false;
    ex.Waits.Idle();
  }
}

bool UploadShow(MemoryExchange& ex, std::span<const CueRecord> records, int cue_count, std::uint16_t hardware_type,
                const HeaderFields& header, int slot, const std::function<void(int)>& gauge) {
  if (ex.Link.Transport == nullptr) return false;
  const std::vector<UploadLine> lines = UploadLines(records, cue_count, hardware_type, header, slot);
  // The display timer keeps running while we wait; its reply parser must
  // not take an acknowledgement away from us.
  ParserPaused paused(ex.Replies);
  int block = 0;
  for (const UploadLine& line : lines) {
    if (LineToGoOn(ex) == nullptr) return false;
    if (line.Data && gauge) gauge(block++);
    SendLine(ex.Link, line.Text);
    if (line.AckLimitMs == 0) {
      if (!Pause(ex, OpeningPauseMs)) return false;
      ControllerTransport* t = LineToGoOn(ex);
      if (t == nullptr) return false;
      t->FlushReceive();
      continue;
    }
    if (!WaitAcknowledge(ex, line.AckLimitMs)) return false;
  }
  return true;
}

}  // namespace lumora
