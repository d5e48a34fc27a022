#include "show/cue_table.h"

#include <algorithm>

namespace lumora {

CueTable::CueTable() : records_(CueTableSize) { records_[0] = BlankCue(); }

void CueTable::NotifyRowsChanged(std::uint16_t first, std::uint16_t last) {
  if (listener_ != nullptr && first <= last) listener_->RowsChanged(first, last);
}

void CueTable::SwapCues(std::uint16_t a, std::uint16_t b) {
  if (a >= CueTableSize || b >= CueTableSize) return;
  const CueRecord temp = records_[a];
  records_[a] = records_[b];
  records_[b] = temp;
}

void CueTable::MoveCues(std::uint16_t first, std::uint16_t last, std::uint16_t dest) {
  const int n = int{last} - int{first} + 1;
  if (n <= 0 || dest == first) return;
  if (std::size_t(last) >= CueTableSize || std::size_t(dest) + std::size_t(n) > CueTableSize) return;
  if (dest < first) {
    for (int i = 0; i < n; ++i) records_[dest + i] = records_[first + i];
  } else {
    for (int i = n - 1; i >= 0; --i) records_[dest + i] = records_[first + i];
  }
}

void CueTable::SortCues() {
  for (std::uint16_t i = 0; i <= count_; ++i) records_[i].SortIndex = i;
  int gap = count_;
  while (gap > 1) {
    gap /= 2;
    bool exchanged;
    do {
      exchanged = false;
      for (int i = 0; i + gap < count_; ++i) {
        const CueRecord& p = records_[i];
        const CueRecord& q = records_[i + gap];
        if (p.Time > q.Time || (p.Time == q.Time && p.SortIndex > q.SortIndex)) {
          SwapCues(static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + gap));
          exchanged = true;
        }
      }
    } while (exchanged);
  }
  CommitEntryRow();
  NotifyRowsChanged(0, count_);
}

void CueTable::InsertCue(std::uint16_t r) {
  if (count_ > 1998 || r > count_) return;
  const std::uint16_t oldCount = count_;
  // At the entry row the midpoint rule would use the blank entry row's
  // time as the following time and fall below the previous cue; the new
  // cue takes the previous cue's time instead.
  const std::int32_t following = r < oldCount ? records_[r].Time : (r > 0 ? records_[r - 1].Time : 0);
  const std::int32_t previous = r > 0 ? records_[r - 1].Time : 0;
  MoveCues(r, oldCount, static_cast<std::uint16_t>(r + 1));
  SetCueCount(static_cast<std::uint16_t>(oldCount + 1));
  CueRecord cue = BlankCue();
  // A signed 32-bit midpoint: the sum of out-of-range times loaded from a
  // file wraps (added unsigned, where wrapping is defined), and the
  // division truncates toward zero.
  const auto sum =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(following) + static_cast<std::uint32_t>(previous));
  cue.Time = sum / 2;
  records_[r] = cue;
  modified_ = true;
  NotifyRowsChanged(r, count_);
}

void CueTable::DeleteCue(std::uint16_t r) {
  if (r >= count_) return;
  MoveCues(static_cast<std::uint16_t>(r + 1), count_, r);
  SetCueCount(static_cast<std::uint16_t>(count_ - 1));
  modified_ = true;
  NotifyRowsChanged(r, count_);
}

void CueTable::SetCueCount(std::uint16_t n) {
  // The entry row must stay inside the table, whatever the caller passes.
  count_ = std::min(n, MaxCueCount);
  if (listener_ != nullptr) listener_->CueCountChanged(count_);
}

bool CueTable::CommitEntryRow() {
  const std::uint16_t n = count_;
  CueRecord& entry = records_[n];
  if (IsBlankRecord(entry)) return false;
  if (n >= MaxCueCount) return false;
  if (n > 0 && entry.Time < records_[n - 1].Time) entry.Time = records_[n - 1].Time;
  SetCueCount(static_cast<std::uint16_t>(n + 1));
  records_[n + 1] = BlankCue();
  NotifyRowsChanged(n > 0 ? static_cast<std::uint16_t>(n - 1) : n, static_cast<std::uint16_t>(n + 1));
  return true;
}

}  // namespace lumora
