// What undo, redo and paste cost at the largest show: taking back and doing
// again a small step, an insert that moves every row behind it, and a sort
// of the whole table, on 2000 cues (goal: 2 ms at most each); recording a
// step; pasting 1999 rows from the clipboard's text and block forms into
// an empty show (goal: 20 ms at most); reading the dump text of a full show
// in the program and as `lmrtool undump` does it, the program's start
// included (goal: 50 ms at most). A show holds at most 1999 cues besides
// its entry row, so "2000 cues" is 1999 of them where a show is read.
// Run with --benchmark_repetitions=3 for the median and spread of three.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "bench/timed_run.h"
#include "editor/block_ops.h"
#include "editor/clipboard_rows.h"
#include "editor/grid_refresh.h"
#include "editor/undo_steps.h"
#include "show/dump_text.h"

namespace {

using namespace lumora;

void Fill(CueTable& t, int n) {
  for (int i = 0; i < n; ++i) {
    CueRecord r = BlankCue();
    r.Type = 2;
    r.Target = 3;
    r.Param = 4;
    r.Time = i * 10;
    t[static_cast<std::size_t>(i)] = r;
  }
  t[static_cast<std::size_t>(n)] = BlankCue();
  t.SetCueCount(static_cast<std::uint16_t>(n));
}

enum Step { OneCell, InsertAtTop, SortAll };

TableChange Make(CueTable& t, Step step) {
  const TableSnapshot before = TableSnapshot::Of(t, {});
  switch (step) {
    case OneCell: t[1000].Param = 9; break;
    case InsertAtTop: t.InsertCue(0); break;
    case SortAll: {
      std::mt19937 rng(3);
      for (int i = 0; i < t.CueCount(); ++i) t[static_cast<std::size_t>(i)].Time = static_cast<std::int32_t>(rng() % 40000);
      t.SortCues();
      break;
    }
  }
  return *TableChange::Between(before, t, {});
}

void BM_UndoRedo(benchmark::State& state) {
  CueTable t;
  Fill(t, state.range(0) == InsertAtTop ? 1998 : 2000);
  const TableChange c = Make(t, static_cast<Step>(state.range(0)));
  for (auto _ : state) {
    c.Revert(t);
    c.Apply(t);
  }
  state.SetLabel("one undo and one redo per iteration");
}
BENCHMARK(BM_UndoRedo)->Arg(OneCell)->Arg(InsertAtTop)->Arg(SortAll)->Unit(benchmark::kMicrosecond);

void BM_RecordStep(benchmark::State& state) {
  CueTable t;
  Fill(t, 2000);
  for (auto _ : state) {
    const TableSnapshot before = TableSnapshot::Of(t, {});
    t[1000].Param ^= 1;
    benchmark::DoNotOptimize(TableChange::Between(before, t, {}));
  }
}
BENCHMARK(BM_RecordStep)->Unit(benchmark::kMicrosecond);

void BM_Paste(benchmark::State& state) {
  CueTable source;
  Fill(source, 1999);
  std::vector<int> rows;
  for (int i = 0; i < 1999; ++i) rows.push_back(i);
  const CopiedRows copied = CopyRows(source, rows, false);
  const std::vector<std::uint8_t> noCues;
  const bool fromText = state.range(0) == 0;
  NoGridRefresh grid;
  for (auto _ : state) {
    state.PauseTiming();
    CueTable t;
    state.ResumeTiming();
    const PasteRead read = ReadPaste(fromText ? noCues : copied.Cues, copied.Text, 0, UiLanguage::English);
    PlaceLoadedBlock(t, grid, read.Cues, false, 0);
    benchmark::DoNotOptimize(t.CueCount());
  }
  state.SetLabel(fromText ? "1999 rows from the text" : "1999 rows from the block form");
}
BENCHMARK(BM_Paste)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::string FullShowDump() {
  CueTable t;
  Fill(t, 1999);
  for (int i = 0; i < 1999; ++i) t[static_cast<std::size_t>(i)].Comment.fill('c');
  return DumpShow(t, false);
}

void BM_ReadDump(benchmark::State& state) {
  const std::string text = FullShowDump();
  for (auto _ : state) benchmark::DoNotOptimize(ReadDumpText(text));
  state.SetLabel("1999 cues of dump text");
}
BENCHMARK(BM_ReadDump)->Unit(benchmark::kMillisecond);

void BM_UndumpTool(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lumora-bench-undump";
  std::filesystem::create_directories(folder);
  const std::string in = (folder / "show.txt").string(), out = (folder / "show.LMR").string();
  std::ofstream(in, std::ios::binary) << FullShowDump();
  const std::string lmrtool = BesideThisBench("lmrtool");
  for (auto _ : state) {
    std::filesystem::remove(out);
    const double seconds = TimedRunSeconds({lmrtool, "undump", in, out});
    if (seconds < 0) {
      state.SkipWithError("lmrtool undump failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  std::filesystem::remove_all(folder);
  state.SetLabel("lmrtool undump of 1999 cues, start to end");
}
BENCHMARK(BM_UndumpTool)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
