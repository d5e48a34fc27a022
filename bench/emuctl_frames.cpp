// What one 50 ms audio buffer costs in libemuctl: handing over a cue's
// commands and fetching the frame, through the exported C functions, and
// decoding a frame on the receiving side.
#include <benchmark/benchmark.h>

#include <array>

#include "devices/frame_decoder.h"
#include "emuctl/emuctl.h"

namespace {

// A dissolve cue on the software path: its free rate, then the command.
void BM_CueAndFrame(benchmark::State& state) {
  EMUCTL_INIT();
  std::array<uint8_t, EMUCTL_FRAME_SIZE> frame{};
  for (auto _ : state) {
    EMUCTL_CMD("N05");
    EMUCTL_CMD("I00030");
    EMUCTL_GET25(frame.data());
    EMUCTL_GET25(frame.data());
    benchmark::DoNotOptimize(frame);
  }
  state.SetItemsProcessed(state.iterations() * 2);
  state.SetLabel("items = frames");
}
BENCHMARK(BM_CueAndFrame);

// Buffers without a cue: one idle frame each.
void BM_IdleFrame(benchmark::State& state) {
  EMUCTL_INIT();
  std::array<uint8_t, EMUCTL_FRAME_SIZE> frame{};
  for (auto _ : state) {
    EMUCTL_GET25(frame.data());
    benchmark::DoNotOptimize(frame);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdleFrame);

void BM_DecodeFrame(benchmark::State& state) {
  EMUCTL_INIT();
  EMUCTL_CMD("R0001");
  std::array<uint8_t, EMUCTL_FRAME_SIZE> frame{};
  EMUCTL_GET25(frame.data());
  for (auto _ : state) {
    auto d = lumora::DecodeFrame(frame);
    benchmark::DoNotOptimize(d);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeFrame);

}  // namespace

BENCHMARK_MAIN();
