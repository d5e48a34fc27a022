/*
 * Records edits of the cue table as reversible steps. The recorder takes a snapshot before an
 * action, compares it with the table afterwards and passes the difference to its sink. A change
 * stores only the differing middle rows of both states; the equal rows before and after it are
 * found in the table itself when the change is put back. Steps must therefore be applied and
 * reverted in order, against the very state they were recorded from.
 */
#include "editor/undo_steps.h"

#include <algorithm>

namespace lumora {

namespace {

// In the order of StepKind.
constexpr LanguageText StepNames[] = {
    {"Zelle bearbeiten", "Cell Edit", "Cel bewerken"},
    {"Eingabe", "Typing", "Invoer"},
    {"Einfügen", "Insert", "Invoegen"},
    {"Löschen", "Delete", "Wissen"},
    {"Markierung", "Mark", "Markering"},
    {"Menüauswahl", "Menu Choice", "Menukeuze"},
    {"Zeit schieben", "Slide Time", "Tijd schuiven"},
    {"Abstand schieben", "Slide Gap", "Wachttijd schuiven"},
    {"Blockfunktion", "Block Function", "Blokfunktie"},
    {"Lade Block", "Load Block", "Blok laden"},
    {"Standard Projekt", "Standard Slide Show", "Standaard project"},
    {"Abruf vorbereiten", "Prepare Sync", "Synchroniseerbaar maken"},
    {"Zeile bei Locatorposition", "Line at cadenz Time", "Regel met cadenz tijd"},
    {"Uhrzeit übernehmen", "Take Clock", "Kloktijd overnemen"},
    {"Live-Zeit", "Live Time", "Live tijd"},
    {"Ausschneiden", "Cut", "Knippen"},
    {"Einsetzen", "Paste", "Plakken"},
};
// StepName indexes the table without a range check, so a missing name must fail the build.
static_assert(std::size(StepNames) == static_cast<std::size_t>(StepKind::Paste) + 1);

// withName must hold exactly one %s, which receives the step name; without a name the bare text is
// used.
std::string Entry(const char* bare, const char* withName, const char* stepName) {
  if (stepName == nullptr || *stepName == '\0') return bare;
  return FormatText(withName, stepName);
}

}  // namespace

const char* StepName(UiLanguage lang, StepKind kind) { return Pick(lang, StepNames[static_cast<int>(kind)]); }

std::string UndoEntryText(UiLanguage lang, const char* stepName) {
  switch (lang) {
    case UiLanguage::German: return Entry("Rückgängig", "Rückgängig: %s", stepName);
    case UiLanguage::Dutch: return Entry("Ongedaan maken", "Ongedaan maken: %s", stepName);
    default: return Entry("Undo", "Undo %s", stepName);
  }
}

std::string RedoEntryText(UiLanguage lang, const char* stepName) {
  switch (lang) {
    case UiLanguage::German: return Entry("Wiederholen", "Wiederholen: %s", stepName);
    case UiLanguage::Dutch: return Entry("Opnieuw", "Opnieuw: %s", stepName);
    default: return Entry("Redo", "Redo %s", stepName);
  }
}

TableSnapshot TableSnapshot::Of(const CueTable& table, GridCursor cursor) {
  TableSnapshot s;
  s.Count = table.CueCount();
  // One copy of the records in place, not a blank vector filled row by row:
  // this runs before every edit, on up to 2000 rows.
  const CueRecord* first = &table[0];
  // The entry row behind the last cue is included, so 3 cues give 4 rows.
  s.Rows.assign(first, first + s.Count + 1);
  s.Cursor = cursor;
  return s;
}

// Strips the equal rows at both ends and keeps the rest. If rows A B C E become A X B C E, the
// prefix is 1 and the suffix 3, so before_ is empty and after_ holds just X.
std::optional<TableChange> TableChange::Between(const TableSnapshot& before, const CueTable& after,
                                                GridCursor cursorAfter) {
  const std::size_t lb = before.Rows.size();
  const std::size_t la = static_cast<std::size_t>(after.CueCount()) + 1;
  const std::size_t shorter = std::min(lb, la);
  std::size_t prefix = 0;
  while (prefix < shorter && before.Rows[prefix] == after[prefix]) ++prefix;
  // The limit keeps the suffix from overlapping the prefix. When A A E becomes A A A E, the prefix
  // takes 2 rows and leaves the suffix only 1; unlimited, it would match all 3.
  std::size_t suffix = 0;
  while (suffix < shorter - prefix && before.Rows[lb - 1 - suffix] == after[la - 1 - suffix]) ++suffix;
  // Equal rows make no change, even if the cursor moved.
  if (prefix == lb && lb == la) return std::nullopt;

  TableChange c;
  c.countBefore_ = before.Count;
  c.countAfter_ = after.CueCount();
  c.first_ = static_cast<std::uint16_t>(prefix);
  c.suffix_ = static_cast<std::uint16_t>(suffix);
  c.before_.assign(before.Rows.begin() + static_cast<std::ptrdiff_t>(prefix),
                   before.Rows.begin() + static_cast<std::ptrdiff_t>(lb - suffix));
  c.after_.reserve(la - suffix - prefix);
  for (std::size_t i = prefix; i < la - suffix; ++i) c.after_.push_back(after[i]);
  c.cursorBefore_ = before.Cursor;
  c.cursorAfter_ = cursorAfter;
  return c;
}

// Takes the table from one state to the other; fromCount must be its current count. Redoing the
// insertion of X above, the 3 tail rows move from rows 1 to 3 to rows 2 to 4, and X goes into row
// 1.
void TableChange::Put(CueTable& table, std::uint16_t fromCount, std::uint16_t toCount,
                      const std::vector<CueRecord>& rows) const {
  const std::size_t from = static_cast<std::size_t>(fromCount) + 1;
  const std::size_t to = static_cast<std::size_t>(toCount) + 1;
  // The unchanged tail moves to where it stands in the other state; a copy
  // first, since the two places may overlap either way.
  // An unchanged count leaves the tail where it is.
  std::vector<CueRecord> tail(from == to ? 0 : suffix_);
  for (std::size_t i = 0; i < tail.size(); ++i) tail[i] = table[from - suffix_ + i];
  // May overwrite rows of the old tail, which is why the tail was copied first.
  for (std::size_t i = 0; i < rows.size(); ++i) table[first_ + i] = rows[i];
  for (std::size_t i = 0; i < tail.size(); ++i) table[to - suffix_ + i] = tail[i];
  table.SetCueCount(toCount);
  // The range reaches to the last row of the longer state, so rows that drop out of the table are
  // reported too.
  table.NotifyRowsChanged(first_, static_cast<std::uint16_t>(std::max(from, to) - 1));
}

std::size_t TableChange::Bytes() const {
  return sizeof(TableChange) + (before_.size() + after_.size()) * sizeof(CueRecord);
}

// Only the outermost Begin takes the snapshot and sets the kind, so nested actions become part of
// one step.
void StepRecorder::Begin(StepKind kind) {
  if (depth_++ > 0) return;
  kind_ = kind;
  before_ = TableSnapshot::Of(table_, cursor_.Cursor());
}

void StepRecorder::End() {
  // An End without a Begin is ignored and cannot make the depth negative.
  if (depth_ == 0 || --depth_ > 0) return;
  std::optional<TableChange> change = TableChange::Between(before_, table_, cursor_.Cursor());
  if (change) sink_.StepDone(kind_, std::move(*change));
}

// Moves the start of an open step to the present state, so that earlier changes are not recorded
// in it.
void StepRecorder::Rebase() {
  if (depth_ > 0) before_ = TableSnapshot::Of(table_, cursor_.Cursor());
}

// Ends a held step and returns its change to the caller instead of the sink. With a nested action
// still open it returns nothing and the hold stays.
std::optional<TableChange> StepRecorder::TakeHeld() {
  if (!holding_ || depth_ != 1) return std::nullopt;
  holding_ = false;
  depth_ = 0;
  return TableChange::Between(before_, table_, cursor_.Cursor());
}

void StepRecorder::Hold(StepKind kind) {
  // An earlier hold must end first; otherwise Begin would only nest in it and the new kind would
  // be lost.
  Release();
  Begin(kind);
  holding_ = true;
}

void StepRecorder::Release() {
  if (!holding_) return;
  // Cleared before End, so that the sink is called with the hold already over.
  holding_ = false;
  End();
}

// Counts from the oldest step and always keeps the newest, even if it alone exceeds the bound.
// Sizes 40, 30 and 50 with a bound of 60 drop two steps: the total falls from 120 to 80 to 50.
std::size_t OldestStepsToDrop(const std::vector<std::size_t>& stepBytes, std::size_t bound) {
  std::size_t total = 0;
  for (std::size_t b : stepBytes) total += b;
  std::size_t drop = 0;
  while (drop + 1 < stepBytes.size() && total > bound) total -= stepBytes[drop++];
  return drop;
}

}  // namespace lumora
