// The fifteen exports of liblmrtime: thin calls into the one Library of
// this process. Nothing else leaves the library (lmrtime.map).
#include "lmrtime/lmrtime.h"

#include "lmrtime/library.h"
#include "platform/portio.h"

namespace {

static_assert(LMRTIME_TX_CAPACITY == lumora::lmrtime::TxRingSize);
static_assert(LMRTIME_RX_CAPACITY == lumora::lmrtime::RxCapacity);

// Built at load, before any export can be called, with no block and no
// timer; its destructor at unload stops a tick that is still running.
lumora::lmrtime::Library g_library;

lumora::lmrtime::TimerBlock* Block() { return g_library.Block(); }

// The process's port bus with the backend lumora.ini names, unless the
// program chose one already. Chosen here, before the tick starts, so that
// the tick never reads a file.
lumora::PortBus& ConfiguredProcessBus() {
  lumora::EnsurePortIo();
  return lumora::ProcessPortBus();
}

}  // namespace

LMRTIME_API void INITLMRTIME(uint16_t window) { g_library.Init(window); }

LMRTIME_API void KILLLMRTIME(void) { g_library.Kill(); }

LMRTIME_API uint16_t MAKE10MSTIMER(void) {
  // Choosing a backend may start the simulated card: not for a library
  // that starts no tick.
  if (!g_library.Initialised()) return 0;
  return g_library.MakeTimer(ConfiguredProcessBus());
}

LMRTIME_API void KILL10MSTIMER(void) { g_library.KillTimer(); }

LMRTIME_API int32_t READTIMECODE(void) {
  auto* b = Block();
  return b != nullptr ? lumora::lmrtime::CounterBetweenTicks(*b) : 0;
}

LMRTIME_API int32_t READTICKTIME(int64_t* due_ns) {
  auto* b = Block();
  const lumora::lmrtime::CounterAtTick at =
      b != nullptr ? lumora::lmrtime::CounterAndTickBetweenTicks(*b) : lumora::lmrtime::CounterAtTick{0, 0};
  if (due_ns != nullptr) *due_ns = at.TickDueNs;
  return at.Counter;
}

LMRTIME_API void SETTIMECODE(int32_t value) {
  if (auto* b = Block()) b->Counter.store(value, std::memory_order_relaxed);
}

LMRTIME_API void SETCLKON(uint8_t on) {
  if (auto* b = Block()) lumora::lmrtime::SetClockOn(*b, on);
}

LMRTIME_API uint8_t GETCLKON(void) {
  auto* b = Block();
  return b != nullptr ? b->ClockOn.load(std::memory_order_relaxed) : 0;
}

LMRTIME_API uint16_t XRXQUEUE(void) {
  auto* b = Block();
  return b != nullptr ? lumora::lmrtime::ReceiveCount(*b) : 0;
}

LMRTIME_API uint16_t XTXQUEUE(void) {
  auto* b = Block();
  return b != nullptr ? lumora::lmrtime::TransmitCountBetweenTicks(*b) : 0;
}

LMRTIME_API void XTXFLUSH(void) {
  if (auto* b = Block()) lumora::lmrtime::FlushTransmit(*b);
}

LMRTIME_API void XWRITE(const uint8_t* data, uint16_t length) {
  auto* b = Block();
  if (b != nullptr && data != nullptr) lumora::lmrtime::QueueBytes(*b, data, length);
}

LMRTIME_API void SETVEXIOADR(uint16_t port) {
  if (auto* b = Block()) lumora::lmrtime::SetCardPort(*b, port);
}

LMRTIME_API uint8_t VEXIOREAD(void) {
  auto* b = Block();
  return b != nullptr ? lumora::lmrtime::TakeReceived(*b) : 0;
}
