// The text form of cues that lmrtool undump and the clipboard read: any
// text is refused at a line with a reason, or read into cues that print
// back as text that reads the same cues again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "show/cue_table.h"
#include "show/dump_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const lumora::DumpReadResult read = lumora::ReadDumpText(text);
  if (!read.Ok()) {
    if (read.ErrorLine < 1) std::abort();
    for (lumora::UiLanguage lang : {lumora::UiLanguage::German, lumora::UiLanguage::English, lumora::UiLanguage::Dutch})
      if (lumora::DumpReadErrorText(read, text, lang).empty()) std::abort();
    return 0;
  }
  if (read.Cues.size() > lumora::MaxCueCount) std::abort();
  lumora::CueTable table;
  for (std::size_t i = 0; i < read.Cues.size(); ++i) table[i] = read.Cues[i];
  table.SetCueCount(static_cast<std::uint16_t>(read.Cues.size()));
  for (bool seconds : {false, true}) {
    const lumora::DumpReadResult again = lumora::ReadDumpText(lumora::DumpShow(table, seconds));
    if (!again.Ok() || !again.WholeShow || again.Cues.size() != read.Cues.size()) std::abort();
    for (std::size_t i = 0; i < read.Cues.size(); ++i)
      if (again.Cues[i] != read.Cues[i]) std::abort();
  }
  return 0;
}
