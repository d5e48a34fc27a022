// The cue table: every cue of the open show, in one block of records that
// is allocated once and never resized. Records 0..CueCount-1 are the cues,
// record CueCount is the entry row (blank until the user types into it),
// and the last record is a spare that no operation touches.
//
// The table knows nothing of the grid. Whoever shows it registers a
// CueTableListener and hears which rows changed and the new count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "show/cue_record.h"

namespace lumora {

inline constexpr std::size_t CueTableSize = 2002;
inline constexpr std::uint16_t MaxCueCount = 2000;

class CueTableListener {
 public:
  virtual ~CueTableListener() = default;
  // CueCount was set: the grid shows count + 1 rows and the count text.
  virtual void CueCountChanged(std::uint16_t count) = 0;
  // Records first..last (inclusive; last may be the entry row) changed and
  // their rows are to be drawn again.
  virtual void RowsChanged(std::uint16_t first, std::uint16_t last) = 0;
};

class CueTable {
 public:
  // Record 0 blank, CueCount 0, not modified.
  CueTable();

  void SetListener(CueTableListener* listener) { listener_ = listener; }

  std::uint16_t CueCount() const { return count_; }
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

  // Any record 0..CueTableSize-1; callers that write a record tell the
  // listener with NotifyRowsChanged.
  CueRecord& operator[](std::size_t i) { return records_[i]; }
  const CueRecord& operator[](std::size_t i) const { return records_[i]; }
  CueRecord& EntryRow() { return records_[count_]; }
  const CueRecord& EntryRow() const { return records_[count_]; }

  void NotifyRowsChanged(std::uint16_t first, std::uint16_t last);

  // Exchange records a and b.
  void SwapCues(std::uint16_t a, std::uint16_t b);
  // Copy records first..last so that first lands at dest, in the copying
  // direction that keeps overlapping ranges intact; records left behind
  // keep their old contents. Nothing when last < first, dest == first, or
  // a range would leave the table.
  void MoveCues(std::uint16_t first, std::uint16_t last, std::uint16_t dest);
  // Stable sort of the cues by Time (gap passes, SortIndex as tie-break),
  // then CommitEntryRow. Tells the listener about rows 0..CueCount.
  void SortCues();
  // A blank cue at row r at the midpoint of its neighbours' times, the
  // rows from r on one down. Refused with more than 1998 cues. At the
  // entry row (r == CueCount) the new cue takes the last cue's time (0 in
  // an empty show), so the time order holds. Sets Modified.
  void InsertCue(std::uint16_t r);
  // Removes cue r (r < CueCount), the rows behind it one up. Sets Modified.
  void DeleteCue(std::uint16_t r);
  // CueCount := n (at most MaxCueCount); no record is touched.
  void SetCueCount(std::uint16_t n);
  // Turns a non-blank entry row into the last cue (its time raised to the
  // previous cue's) and puts a blank entry row behind it, unless the table
  // is full. Returns whether a cue was committed.
  bool CommitEntryRow();

 private:
  std::vector<CueRecord> records_;
  std::uint16_t count_ = 0;
  bool modified_ = false;
  CueTableListener* listener_ = nullptr;
};

}  // namespace lumora
