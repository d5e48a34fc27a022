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

bool WaitQueueEmpty(MemoryExchange& ex, int limit_ms) {
  ControllerTransport* t = ex.Link.Transport;
  if (t == nullptr) return true;
  const std::int64_t until = ex.Waits.NowMs() + limit_ms;
  while (t->TransmitQueueCount() > 0) {
    if (ex.Waits.NowMs() >= until) return false;
    ex.Waits.Idle();
  }
  return true;
}

void Pause(MemoryExchange& ex, int ms) {
  const std::int64_t until = ex.Waits.NowMs() + ms;
  while (ex.Waits.NowMs() < until) ex.Waits.Idle();
}

bool ReadDirectory(MemoryExchange& ex, std::uint16_t hardware_type, MemoryDirectory& dir) {
  ControllerTransport* t = ex.Link.Transport;
  if (t == nullptr) return false;
  WaitQueueEmpty(ex, TransmitDrainLimitMs);
  Pause(ex, SettleMs);
  ex.Replies.Paused = true;
  t->FlushReceive();
  SendMemoryRequest(ex.Link, FlashFamily(hardware_type) ? 0xFFFC : 0xFFFE);
  // The request itself takes a few milliseconds on the line; the reply's
  // 500 ms count from when it was handed over, as the controller expects.
  Pause(ex, DirectoryReplyMs);
  std::size_t n = t->ReceiveQueueCount();
  if (n > MaxDirectoryBytes) n = MaxDirectoryBytes;
  std::string received;
  for (std::size_t i = 0; i < n; ++i) received += static_cast<char>(t->ReadByte());
  ex.Replies.Paused = false;
  t->FlushReceive();
  return ParseDirectory(CollectDirectoryReply(received), hardware_type, dir);
}

bool WaitAcknowledge(MemoryExchange& ex, int limit_ms) {
  ControllerTransport* t = ex.Link.Transport;
  if (t == nullptr) return false;
  // A line that never leaves cannot be acknowledged; the limit keeps a
  // stuck line from holding the window.
  if (!WaitQueueEmpty(ex, TransmitDrainLimitMs)) return false;
  const std::int64_t until = ex.Waits.NowMs() + limit_ms;
  while (t->ReceiveQueueCount() == 0) {
    if (ex.Waits.NowMs() >= until) return false;
    ex.Waits.Idle();
  }
  return t->ReadByte() == 'Y';
}

bool UploadShow(MemoryExchange& ex, std::span<const CueRecord> records, int cue_count, std::uint16_t hardware_type,
                const HeaderFields& header, int slot, const std::function<void(int)>& gauge) {
  if (ex.Link.Transport == nullptr) return false;
  const std::vector<UploadLine> lines = UploadLines(records, cue_count, hardware_type, header, slot);
  // The display timer keeps running while we wait; its reply parser must
  // not take an acknowledgement away from us.
  const bool wasPaused = ex.Replies.Paused;
  ex.Replies.Paused = true;
  bool ok = true;
  int block = 0;
  for (const UploadLine& line : lines) {
    if (line.Data && gauge) gauge(block++);
    SendLine(ex.Link, line.Text);
    if (line.AckLimitMs == 0) {
      Pause(ex, OpeningPauseMs);
      ex.Link.Transport->FlushReceive();
      continue;
    }
    if (!WaitAcknowledge(ex, line.AckLimitMs)) {
      ok = false;
      break;
    }
  }
  ex.Replies.Paused = wasPaused;
  return ok;
}

}  // namespace lumora
