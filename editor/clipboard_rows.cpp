/*
 * Picks the rows that Copy and Cut take, packs them in two forms, removes them again, and reads
 * either form back. CopyRows and RemoveRows both work from a row list such as RowsToCopy makes, so
 * for a cut the copy has to come first. ReadPaste leaves the table alone: it returns either
 * records or an error text.
 */
#include "editor/clipboard_rows.h"

#include "show/dump_text.h"
#include "show/show_file.h"

namespace lumora {

std::vector<int> RowsToCopy(const CueTable& table, int currentRow) {
  std::vector<int> rows;
  for (int i = 0; i < table.CueCount(); ++i) {
    if (table[static_cast<std::size_t>(i)].has(BlockMark)) rows.push_back(i);
  }
  if (rows.empty() && currentRow >= 0 && currentRow < table.CueCount()) rows.push_back(currentRow);
  return rows;
}

CopiedRows CopyRows(const CueTable& table, const std::vector<int>& rows, bool timeFormatSeconds) {
  CopiedRows out;
  // The block-file bytes come from the one writer of show files, given a
  // table of just these rows.
  CueTable picked;
  std::uint16_t n = 0;
  for (int r : rows) {
    if (n >= MaxCueCount) break;
    picked[n++] = table[static_cast<std::size_t>(r)];
    out.Text += DumpRows(table, r, r, timeFormatSeconds);
  }
  picked[n] = BlankCue();
  picked.SetCueCount(n);
  out.Cues = ShowBytes(picked, false);
  return out;
}

void RemoveRows(CueTable& table, GridRefresh& grid, const std::vector<int>& rows) {
  if (rows.empty()) return;
  // From the end, because deleting a row moves the later ones up: with rows 2 and 5, deleting 2
  // first would make 5 point at the old row 6. The list must ascend, as front() is also taken as
  // the first changed row.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (*it >= 0 && *it < table.CueCount()) table.DeleteCue(static_cast<std::uint16_t>(*it));
  }
  grid.RefreshRowsFrom(rows.front());
  if (table.CueCount() >= 2) grid.RefreshAllGaps();
}

PasteRead ReadPaste(const std::vector<std::uint8_t>& cues, std::string_view text, std::uint16_t cueCount,
                    UiLanguage lang) {
  PasteRead out;
  if (!cues.empty()) {
    // A failure here is final; the text form is not tried instead.
    const BlockReadStatus status = ParseBlockBytes(cues.data(), cues.size(), cues.size(), cueCount, out.Cues);
    if (status != BlockReadStatus::Ok) out.Error = BlockReadText(status);
    return out;
  }
  DumpReadResult read = ReadDumpText(text);
  if (!read.Ok()) {
    out.Error = DumpReadErrorText(read, text, lang);
    return out;
  }
  // The same limit as a loaded block: the rows and the entry row must fit.
  if (static_cast<std::size_t>(cueCount) + read.Cues.size() >= MaxCueCount) {
    out.Error = NoMemoryText;
    return out;
  }
  out.Cues = std::move(read.Cues);
  return out;
}

std::string PasteTimeQuestion(UiLanguage lang) {
  return PickText(lang, "Die Zeilen zur Zeit der aktuellen Zeile einsetzen?\r(Nein: mit ihren eigenen Zeiten)",
                  "Paste the rows at the time of the current row?\r(No: at their own times)",
                  "De regels op de tijd van de huidige regel plakken?\r(Nee: met hun eigen tijden)");
}

}  // namespace lumora
