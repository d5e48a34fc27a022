#include "lmrtime/library.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace lumora::lmrtime {
namespace {

constexpr std::size_t PageSize = 4096;
constexpr std::size_t BlockBytes = (sizeof(TimerBlock) + PageSize - 1) / PageSize * PageSize;

}  // namespace

void Library::Init(std::uint16_t window) {
  if (block_ != nullptr) return;
  void* memory = std::aligned_alloc(PageSize, BlockBytes);
  if (memory == nullptr) return;
  block_ = new (memory) TimerBlock{};
  // Keep the block in memory so that the tick never waits for a page; an
  // ordinary user may not be allowed to, and the block works without.
  locked_ = mlock(memory, BlockBytes) == 0;
  block_->Window.store(window, std::memory_order_relaxed);
}

void Library::Kill() {
  KillTimer();
  if (block_ == nullptr) return;
  if (locked_) munlock(block_, BlockBytes);
  locked_ = false;
  block_->~TimerBlock();
  std::free(block_);
  block_ = nullptr;
}

std::uint16_t Library::MakeTimer(PortBus& bus) {
  if (block_ == nullptr) return 0;
  KillTimer();
  if (!ticker_.Start(*block_, bus)) return 0;
  lastTimerId_ = static_cast<std::uint16_t>(lastTimerId_ + 1);
  if (lastTimerId_ == 0) lastTimerId_ = 1;
  timerId_ = lastTimerId_;
  return timerId_;
}

void Library::KillTimer() {
  if (timerId_ == 0 && !ticker_.Running()) return;
  ticker_.Stop();
  timerId_ = 0;
}

}  // namespace lumora::lmrtime
