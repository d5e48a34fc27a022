// libFuzzer target for the show and block file readers. Any bytes must load
// or be refused without harm; a loaded show must save back to the same
// cue records, and every grid cell must have a text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "show/grid_text.h"
#include "show/show_file.h"

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CueTable table;
  if (LoadShowBytes(table, data, size)) {
    const std::vector<std::uint8_t> saved = ShowBytes(table, false);
    const std::size_t cueBytes = std::size_t{table.CueCount()} * CueRecordSize;
    if (saved.size() != ShowHeaderSize + cueBytes) std::abort();
    for (std::size_t i = 0; i < cueBytes; ++i) {
      if (saved[ShowHeaderSize + i] != data[ShowHeaderSize + i]) std::abort();
    }
    for (int row = 0; row <= table.CueCount() + 1; ++row) {
      for (int col = 0; col < GridColumnCount; ++col) (void)CellText(table, row, col, (row & 1) != 0);
    }
  }
  // The first two bytes choose how many cues the block goes behind.
  if (size >= 2) {
    const auto cueCount = static_cast<std::uint16_t>((data[0] | (data[1] << 8)) % (MaxCueCount + 1));
    std::vector<CueRecord> records;
    const BlockReadStatus status = ParseBlockBytes(data, size, size, cueCount, records);
    if (status != BlockReadStatus::Ok && !records.empty()) std::abort();
    // Records that are read must fit; a file of no cue records (shorter
    // than its header, too) is no reason to refuse, even behind a full table.
    if (!records.empty() && cueCount + records.size() >= MaxCueCount) std::abort();
  }
  return 0;
}
