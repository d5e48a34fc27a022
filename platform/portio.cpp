/*
 * Routes byte reads and writes on I/O ports to one backend shared by the whole process: an empty
 * bus, the real ports or a simulated card. PortIn and PortOut go through a stateless dispatcher
 * that loads an atomic pointer to the active backend; if that is still null, the first access
 * reads lumora.ini and selects one. Selection, the factory and the stored status are guarded by
 * one mutex, while port accesses take it only on that first path. A replaced backend is retired
 * but kept in a list, so its pointer stays valid.
 */
#include "platform/portio.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "base/settings_dir.h"
#include "platform/plain_ini.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define LUMORA_HAVE_PORT_IO 1
#endif

namespace lumora {
namespace {

constexpr std::uint16_t HardwareFirstPort = VexioLowestBase;
// The + 2 covers the highest base and the port after it: 0x370 + 2 - 0x300 gives 0x72 ports, so
// the last one is 0x371. ioperm and HardwareBus::Ours both use this range and must stay in step,
// since inb or outb on a port that was not opened faults.
constexpr std::uint16_t HardwarePortCount = VexioHighestBase + 2 - VexioLowestBase;

// Nothing on the bus: the data lines float high.
class EmptyBus final : public PortBus {
 public:
  std::uint8_t In(std::uint16_t) override { return 0xFF; }
  void Out(std::uint16_t, std::uint8_t) override {}
  bool Empty() override { return true; }
};

#ifdef LUMORA_HAVE_PORT_IO
// The real ports. Only the card's address range was opened with ioperm, so
// anything outside it is refused here rather than faulting.
class HardwareBus final : public PortBus {
 public:
  std::uint8_t In(std::uint16_t port) override { return Ours(port) ? inb(port) : 0xFF; }
  void Out(std::uint16_t port, std::uint8_t value) override {
    if (Ours(port)) outb(value, port);
  }

 private:
  static bool Ours(std::uint16_t port) {
    return port >= HardwareFirstPort && port < HardwareFirstPort + HardwarePortCount;
  }
};
#endif

// Every backend ever selected stays alive until the process ends, so that
// a caller holding on to one across a re-selection never touches freed
// memory; a replaced simulated card is stopped. The selection itself is
// never destroyed: a 10 ms tick may still be polling while the process
// runs its exit handlers.
struct Selection {
  std::mutex mutex;
  SimulatedCardFactory simulatedCard = nullptr;
  bool selected = false;
  PortIoStatus status;
  // Owns each backend selected so far, and is only ever appended to; active points into it.
  // Removing an element would break the lifetime rule above.
  std::vector<std::unique_ptr<PortBus>> backends;
  std::atomic<PortBus*> active{nullptr};
};

Selection& TheSelection() {
  static Selection* s = new Selection;
  return *s;
}

class DispatchBus final : public PortBus {
 public:
  std::uint8_t In(std::uint16_t port) override { return Active().In(port); }
  void Out(std::uint16_t port, std::uint8_t value) override { Active().Out(port, value); }
  bool Empty() override { return Active().Empty(); }

 private:
  // The acquire load pairs with the release store in SelectLocked, so a thread that sees the
  // pointer also sees the finished backend. EnsurePortIo returns a status and not the bus, hence
  // the second load.
  static PortBus& Active() {
    PortBus* bus = TheSelection().active.load(std::memory_order_acquire);
    if (bus == nullptr) {
      EnsurePortIo();
      bus = TheSelection().active.load(std::memory_order_acquire);
    }
    return *bus;
  }
};

// Folds ASCII letters only, whatever the locale; other bytes, such as those of UTF-8 text, pass
// through unchanged.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// Decimal or 0x-prefixed hexadecimal, as a 16-bit value.
bool ParseNumber(const std::string& text, std::uint16_t* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 0);
  // The whole text must be a number: "0x370" gives 880, while "0x370h" stops at the 'h' and is
  // refused. errno catches values too large for unsigned long, and the 0xFFFF test those too large
  // for a port. On failure *out is left untouched.
  if (errno != 0 || end == text.c_str() || *end != '\0' || v > 0xFFFF || text[0] == '-') return false;
  *out = static_cast<std::uint16_t>(v);
  return true;
}

// Must run with s.mutex held. Each failing case still puts an EmptyBus in place, so active is
// never null afterwards; status.backend then keeps its default None, telling what is in effect and
// not what was asked for.
PortIoStatus SelectLocked(Selection& s, const PortIoSettings& settings) {
  PortIoStatus status;
  std::unique_ptr<PortBus> bus;
  switch (settings.backend) {
    case PortIoBackend::None: bus = std::make_unique<EmptyBus>(); break;
    case PortIoBackend::Hardware:
#ifdef LUMORA_HAVE_PORT_IO
      if (ioperm(HardwareFirstPort, HardwarePortCount, 1) == 0) {
        status.backend = PortIoBackend::Hardware;
        bus = std::make_unique<HardwareBus>();
      } else {
        // Only a missing privilege is the user's to mend; a kernel built
        // without port access (ENOSYS) or any other refusal is told as
        // the system gives it.
        const int err = errno;
        status.error =
            err == EPERM || err == EACCES ? PortIoError::HardwareNotPermitted : PortIoError::HardwareUnavailable;
        status.detail = std::strerror(err);
        bus = std::make_unique<EmptyBus>();
      }
#else
      status.error = PortIoError::HardwareUnsupported;
      bus = std::make_unique<EmptyBus>();
#endif
      break;
    case PortIoBackend::Simulated:
      if (s.simulatedCard != nullptr) {
        // The factory runs under the selection mutex, which is not recursive, so it must not call
        // SelectPortIo, EnsurePortIo or SetSimulatedCardFactory.
        bus = s.simulatedCard(settings.card, status);
      } else {
        status.error = PortIoError::SimulatedCardMissing;
      }
      if (bus == nullptr) bus = std::make_unique<EmptyBus>();
      break;
  }
  // The new backend is published before the old one is retired, so accesses starting from then on
  // already reach the new one. A caller that loaded the old pointer earlier may still be using it,
  // which is why it is retired and not deleted.
  PortBus* previous = s.active.load(std::memory_order_acquire);
  s.active.store(bus.get(), std::memory_order_release);
  s.backends.push_back(std::move(bus));
  if (previous != nullptr) previous->Retire();
  s.selected = true;
  s.status = status;
  return status;
}

}  // namespace

std::string PortIoConfigDir() { return SettingsDir(); }

PortIoSettings ReadPortIoSettings(PortIoError* error, std::string* detail) {
  PortIoSettings settings;
  PortIoError first_error = PortIoError::None;
  std::string first_detail;
  // Keeps only the first problem: with both a bad Address and a bad CardNumber, the Address is
  // reported. Reading goes on, so later valid settings still take effect.
  auto fail = [&](PortIoError e, std::string d) {
    if (first_error != PortIoError::None) return;
    first_error = e;
    first_detail = std::move(d);
  };
  if (const auto ini = PlainIni::Load(PortIoConfigDir() + "/lumora.ini")) {
    if (const auto backend = ini->Value("VEXIO", "Backend")) {
      const std::string b = Lower(*backend);
      // An empty Backend= counts as none and is no error.
      if (b == "none" || b.empty()) {
        settings.backend = PortIoBackend::None;
      } else if (b == "hardware") {
        settings.backend = PortIoBackend::Hardware;
      } else if (b == "simulated") {
        settings.backend = PortIoBackend::Simulated;
      } else {
        fail(PortIoError::UnknownBackend, *backend);
      }
    }
    if (const auto address = ini->Value("VEXIO", "Address")) {
      std::uint16_t a = 0;
      // The base must lie on a 16-port step: 0x360 or its decimal form 864 passes, while 0x365
      // leaves a remainder of 5, is reported as BadSetting and leaves the address at 0x370.
      if (ParseNumber(*address, &a) && a >= VexioLowestBase && a <= VexioHighestBase && a % 0x10 == 0)
        settings.card.address = a;
      else
        fail(PortIoError::BadSetting, "Address=" + *address);
    }
    if (const auto number = ini->Value("VEXIO", "CardNumber")) {
      std::uint16_t n = 0;
      if (ParseNumber(*number, &n))
        settings.card.cardNumber = n;
      else
        fail(PortIoError::BadSetting, "CardNumber=" + *number);
    }
    if (const auto controller = ini->Value("VEXIO", "Controller")) settings.card.controller = *controller;
  }
  if (error != nullptr) *error = first_error;
  if (detail != nullptr) *detail = first_detail;
  return settings;
}

void SetSimulatedCardFactory(SimulatedCardFactory factory) {
  Selection& s = TheSelection();
  std::lock_guard lock(s.mutex);
  s.simulatedCard = factory;
}

PortIoStatus SelectPortIo(const PortIoSettings& settings) {
  Selection& s = TheSelection();
  std::lock_guard lock(s.mutex);
  return SelectLocked(s, settings);
}

PortIoStatus EnsurePortIo() {
  Selection& s = TheSelection();
  std::lock_guard lock(s.mutex);
  // Checked under the mutex, so when several threads make the first access together, one selects
  // and the others get its status.
  if (s.selected) return s.status;
  PortIoError read_error = PortIoError::None;
  std::string read_detail;
  const PortIoSettings settings = ReadPortIoSettings(&read_error, &read_detail);
  PortIoStatus status = SelectLocked(s, settings);
  // A failure to select outranks a problem in the file. The file's problem is reported only when
  // the selection itself went well, and is stored so that later calls return it too.
  if (status.ok() && read_error != PortIoError::None) {
    status.error = read_error;
    status.detail = read_detail;
    s.status = status;
  }
  return status;
}

PortBus& ProcessPortBus() {
  // Never deleted, for the same reason as the selection: ports may still be polled during exit.
  static DispatchBus* bus = new DispatchBus;
  return *bus;
}

std::uint8_t PortIn(std::uint16_t port) { return ProcessPortBus().In(port); }
void PortOut(std::uint16_t port, std::uint8_t value) { ProcessPortBus().Out(port, value); }

}  // namespace lumora
