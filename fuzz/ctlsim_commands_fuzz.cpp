// libFuzzer target for the controller stand-in's command handling: any
// bytes on its line.
#include <cstddef>
#include <cstdint>

#include "devices/ctlsim_core.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumora::ControllerSim sim({}, 0);
  sim.Feed(data, size, 0);
  sim.Advance(static_cast<std::int64_t>(size) * 2000 + 1'000'000);
  sim.TakeOutput();
  sim.TakeLog();
  sim.StateJson();
  return 0;
}
