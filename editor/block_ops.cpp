/*
 * Changes the cues that carry BlockMark directly in the table and has the grid redraw them.
 * Shifting and copying test all marked cues first, so a refusal leaves the table untouched.
 * Operations that change the number of cues put a blank record behind the last one. Row numbers
 * hold only until the next sort or deletion, so a span from FindStretchSpan has to be used before
 * either.
 */
#include "editor/block_ops.h"

#include <algorithm>

namespace lumora {

namespace {

bool Marked(const CueRecord& r) { return r.has(BlockMark); }

bool InShowRange(std::int64_t t) { return t >= 0 && t <= MaxShowTime; }

// Every operation that reorders ends the same way: sorted by time (the
// sort also commits the entry row) and every row drawn again.
void SortAndRefresh(CueTable& table, GridRefresh& grid) {
  table.SortCues();
  grid.RefreshRowsFrom(0);
}

}  // namespace

// The upper limit is cueCount itself, one past the last cue. With 5 cues, 9 and 3 become 3 and 5,
// and MarkBlock then marks rows 3 and 4.
MarkRange NormaliseMarkRange(MarkRange range, std::uint16_t cueCount) {
  range.from = std::min(range.from, cueCount);
  range.to = std::min(range.to, cueCount);
  if (range.to < range.from) std::swap(range.from, range.to);
  return range;
}

// Replaces the old marking, as cues outside the range lose their mark.
void MarkBlock(CueTable& table, GridRefresh& grid, MarkRange range) {
  const int n = table.CueCount();
  if (n == 0) return;
  for (int i = 0; i < n; ++i) {
    CueRecord& r = table[i];
    if (i >= range.from && i <= range.to) {
      r.Flags |= BlockMark;
    } else {
      r.Flags &= static_cast<std::uint8_t>(~BlockMark);
    }
    grid.RefreshCell(i, 10);
  }
  table.CommitEntryRow();
  table.SetModified(true);
}

void RemoveBlockMarkers(CueTable& table, GridRefresh& grid) {
  table.SetModified(true);
  // Runs one row past the last cue, so the entry row is cleared as well.
  for (int i = 0; i <= table.CueCount(); ++i) {
    table[i].Flags &= static_cast<std::uint8_t>(~BlockMark);
    grid.RefreshCell(i, 10);
  }
}

ShowTime LatestDisplayTime(bool timeFormatSeconds) { return timeFormatSeconds ? 1727999 : 119999; }

// Works from the last cue backwards, because a movable cue takes the new time of the cue after it.
// Relative cues at 100 and 300 before a fixed cue at 1000: the second moves to 1000, so d is 700,
// and the first moves to 800, still 200 earlier.
void PrepareSync(CueTable& table, GridRefresh& grid, bool timeFormatSeconds) {
  const int n = table.CueCount();
  if (n >= 2) {
    auto movable = [](const CueRecord& r) { return r.has(BlockMark) || r.has(RelativeMark); };
    const ShowTime latest = LatestDisplayTime(timeFormatSeconds);
    // D is how far the cue just processed moved; a run of relative cues
    // moves by the same amount, so it keeps its inner distances.
    std::int64_t d = 0;
    CueRecord& lastCue = table[n - 1];
    if (movable(lastCue)) {
      d = static_cast<std::int64_t>(latest) - lastCue.Time;
      lastCue.Time = latest;
    }
    for (int i = n - 2; i >= 0; --i) {
      CueRecord& q = table[i];
      const CueRecord& p = table[i + 1];
      // If p is relative it was movable itself, so d already holds its move.
      if (q.has(RelativeMark) && p.has(RelativeMark)) {
        // Widened, since a hand-made file can hold any time; the result
        // stays within the show's range.
        q.Time = static_cast<ShowTime>(std::clamp<std::int64_t>(q.Time + d, 0, MaxShowTime));
      } else if (movable(q)) {
        d = static_cast<std::int64_t>(p.Time) - q.Time;
        q.Time = p.Time;
      }
    }
    grid.RefreshTimesFrom(0);
    grid.RefreshAllGaps();
  }
  table.SetModified(true);
}

// The caller must make sure that the table has room for the block and one blank record after it.
void PlaceLoadedBlock(CueTable& table, GridRefresh& grid, const std::vector<CueRecord>& block, bool atCursor,
                      int cursorRow) {
  const int n = table.CueCount();
  const int count = static_cast<int>(block.size());
  for (int i = 0; i < n; ++i) table[i].Flags &= static_cast<std::uint8_t>(~BlockMark);
  if (count > 0) {
    const std::int64_t t0 = block.front().Time;
    std::int64_t offset = 0;
    // The block's first record lands on the cursor row's time: first record 500, row 2000, offset
    // 1500, so a cue at 700 goes to 2200. If the row holds no cue, the block starts at 0.
    if (atCursor) offset = (n == 0 || cursorRow < 0 || cursorRow >= n) ? -t0 : table[cursorRow].Time - t0;
    for (int i = 0; i < count; ++i) {
      CueRecord r = block[i];
      r.Flags |= BlockMark;
      if (atCursor) r.Time = static_cast<ShowTime>(std::clamp<std::int64_t>(r.Time + offset, 0, MaxShowTime));
      table[n + i] = r;
    }
  }
  table[n + count] = BlankCue();
  table.SetCueCount(static_cast<std::uint16_t>(n + count));
  SortAndRefresh(table, grid);
  table.SetModified(true);
}

// Moves the unmarked cues up in place and returns their number. With rows 1 and 2 of 5 marked,
// rows 3 and 4 move to 1 and 2, row 3 becomes blank and 3 is returned. The caller has to set the
// count.
std::uint16_t DeleteBlock(CueTable& table) {
  table.SetModified(true);
  const int n = table.CueCount();
  int k = 0;
  for (int i = 0; i < n; ++i) {
    if (!Marked(table[i])) {
      if (k != i) table[k] = table[i];
      ++k;
    }
  }
  table[k] = BlankCue();
  return static_cast<std::uint16_t>(k);
}

std::uint16_t MarkedCount(const CueTable& table) {
  int m = 0;
  for (int i = 0; i < table.CueCount(); ++i) m += Marked(table[i]) ? 1 : 0;
  return static_cast<std::uint16_t>(m);
}

// Adds in 64 bits, so a large amount cannot wrap back into the range. With nothing marked it
// returns true.
bool BlockShiftFits(const CueTable& table, ShowTime amount) {
  for (int i = 0; i < table.CueCount(); ++i) {
    if (Marked(table[i]) && !InShowRange(static_cast<std::int64_t>(table[i].Time) + amount)) return false;
  }
  return true;
}

bool ShiftBlock(CueTable& table, GridRefresh& grid, ShowTime amount) {
  if (!BlockShiftFits(table, amount)) return false;
  for (int i = 0; i < table.CueCount(); ++i) {
    if (Marked(table[i])) table[i].Time += amount;
  }
  SortAndRefresh(table, grid);
  return true;
}

// Strictly less, so the count after copying stays below MaxCueCount.
bool BlockCopyFits(const CueTable& table) { return table.CueCount() + MarkedCount(table) < MaxCueCount; }

// Call BlockCopyFits first; room is not checked here. The loop ends at the old count, so the
// copies are not copied again.
bool CopyBlock(CueTable& table, GridRefresh& grid, ShowTime amount) {
  if (!BlockShiftFits(table, amount)) return false;
  const int n = table.CueCount();
  int next = n;
  for (int i = 0; i < n; ++i) {
    CueRecord& original = table[i];
    if (!Marked(original)) continue;
    CueRecord copy = original;
    copy.Time += amount;
    // The copy was taken with its mark, so the marking passes from the originals to the copies and
    // the next operation works on those.
    original.Flags &= static_cast<std::uint8_t>(~BlockMark);
    table[next++] = copy;
  }
  table[next] = BlankCue();
  table.SetCueCount(static_cast<std::uint16_t>(next));
  table.SortCues();
  table.CommitEntryRow();
  grid.RefreshRowsFrom(0);
  return true;
}

StretchSpan FindStretchSpan(const CueTable& table) {
  StretchSpan s;
  int first = -1;
  int last = -1;
  for (int i = 0; i < table.CueCount(); ++i) {
    if (!Marked(table[i])) continue;
    if (first < 0) first = i;
    last = i;
  }
  // A single marked cue has no length to stretch.
  if (first < 0 || first == last) return s;
  s.enough = true;
  s.first = first;
  s.last = last;
  s.length = table[last].Time - table[first].Time;
  return s;
}

// The bar runs from half to double the length in units of step. A length of 32000 gives step 20,
// position 1600 and the range 800 to 3200. The coarser steps keep the maximum below 32000 for all
// lengths under 320000.
StretchBar SetupStretchBar(ShowTime length) {
  StretchBar b;
  b.length = length;
  b.step = length < 16000 ? 1 : (length < 320000 ? 20 : 200);
  b.position = length / b.step;
  b.minimum = (length / 2) / b.step;
  b.maximum = (2 * length) / b.step;
  return b;
}

// Computes value * num / den, rounding halves to the even neighbour; den must be positive. 5/2
// gives 2 and 7/2 gives 4. For -5/2 the floor is -3 with remainder 1, and the tie goes to -2.
std::int64_t RoundedRatio(std::int64_t value, std::int64_t num, std::int64_t den) {
  const std::int64_t product = value * num;
  std::int64_t q = product / den;
  std::int64_t rem = product % den;
  // Floor division, so that the remainder lies in 0..den-1 also for a
  // negative product.
  if (rem < 0) {
    rem += den;
    --q;
  }
  if (2 * rem > den || (2 * rem == den && (q & 1) != 0)) ++q;
  return q;
}

void StretchBlock(CueTable& table, GridRefresh& grid, const StretchSpan& span, ShowTime newLength) {
  if (newLength <= 0 || span.length <= 0) return;
  table.SetModified(true);
  // Read once before the loop, as the loop also writes the first cue. With start 1000 and length
  // 400 stretched to 800, a cue at 1100 moves to 1200 and the first stays at 1000.
  const std::int64_t start = table[span.first].Time;
  for (int k = span.first; k <= span.last; ++k) {
    CueRecord& r = table[k];
    // Unmarked cues inside the span keep their times, so marked ones may pass them; the sort at
    // the end restores the order.
    if (!Marked(r)) continue;
    const std::int64_t rel = RoundedRatio(r.Time - start, newLength, span.length);
    r.Time = static_cast<ShowTime>(std::clamp<std::int64_t>(start + rel, 0, MaxShowTime));
  }
  SortAndRefresh(table, grid);
}

}  // namespace lumora
