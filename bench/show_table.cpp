// What the show document costs at its largest: sorting 2000 cues in
// different orders, loading and saving a 2000-cue show in memory, and the
// texts of every grid cell, and the dump text of a 2000-cue show read back
// (lmrtool undump and Paste; goal: 50 ms at most).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "show/dump_text.h"
#include "show/grid_text.h"
#include "show/show_file.h"
#include "show/show_time.h"

namespace {

using namespace lumora;

enum Order { Sorted, Reversed, Random, FewTimes };

void FillTable(CueTable& t, Order order) {
  std::mt19937 rng(7);
  for (int i = 0; i < MaxCueCount; ++i) {
    CueRecord r = BlankCue();
    r.Type = 2;
    r.Target = 1;
    switch (order) {
      case Sorted: r.Time = i * 10; break;
      case Reversed: r.Time = (MaxCueCount - i) * 10; break;
      case Random: r.Time = static_cast<std::int32_t>(rng() % MaxShowTime); break;
      case FewTimes: r.Time = static_cast<std::int32_t>(rng() % 4) * 100; break;
    }
    t[i] = r;
  }
  t[MaxCueCount] = BlankCue();
  t.SetCueCount(MaxCueCount);
}

void BM_SortCues(benchmark::State& state) {
  CueTable t;
  for (auto _ : state) {
    state.PauseTiming();
    FillTable(t, static_cast<Order>(state.range(0)));
    state.ResumeTiming();
    t.SortCues();
  }
}
BENCHMARK(BM_SortCues)->Arg(Sorted)->Arg(Reversed)->Arg(Random)->Arg(FewTimes)->Unit(benchmark::kMillisecond);

void BM_LoadShow(benchmark::State& state) {
  CueTable t;
  FillTable(t, Random);
  const auto bytes = ShowBytes(t, false);
  for (auto _ : state) {
    CueTable loaded;
    benchmark::DoNotOptimize(LoadShowBytes(loaded, bytes.data(), bytes.size()));
  }
}
BENCHMARK(BM_LoadShow)->Unit(benchmark::kMicrosecond);

void BM_SaveShowBytes(benchmark::State& state) {
  CueTable t;
  FillTable(t, Random);
  for (auto _ : state) benchmark::DoNotOptimize(ShowBytes(t, false));
}
BENCHMARK(BM_SaveShowBytes)->Unit(benchmark::kMicrosecond);

void BM_AllCellTexts(benchmark::State& state) {
  CueTable t;
  FillTable(t, Sorted);
  for (auto _ : state) {
    for (int row = 0; row <= t.CueCount(); ++row) {
      for (int col = 0; col < GridColumnCount; ++col) benchmark::DoNotOptimize(CellText(t, row, col, false));
    }
  }
}
BENCHMARK(BM_AllCellTexts)->Unit(benchmark::kMillisecond);

void BM_ReadDumpText(benchmark::State& state) {
  CueTable t;
  FillTable(t, Sorted);
  const std::string text = DumpShow(t, false);
  for (auto _ : state) benchmark::DoNotOptimize(ReadDumpText(text));
}
BENCHMARK(BM_ReadDumpText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
