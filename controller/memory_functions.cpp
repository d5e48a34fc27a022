#include "controller/memory_functions.h"
#include "show/clock_source.h"

namespace lumora {

bool TransmitToRow(MemoryFunctions& m, const MemoryShow& show, int row, const std::function<void(int)>& gauge) {
  if (row < 1 || row > m.Directory.SlotCount) return false;
  const int slot = row - 1;
  const std::int16_t room = m.Directory.MaxCues[static_cast<std::size_t>(slot)];
  if (room < 0 || room < show.CueCount) {
    m.Messages.ShowMessage(MsgKind::Error, MsgButtons::Ok, NotEnoughMemoryText);
    return false;
  }
  if (m.Messages.ShowMessage(MsgKind::Confirmation, MsgButtons::YesNoCancel, OverwriteSlotQuestion(row)) !=
      MsgAnswer::Yes)
    return false;
  HeaderFields h;
  h.ShowName = HeaderShowName(show.FileName);
  h.CueCount = show.CueCount;
  h.ClockInternal = show.ClockSource == ClockSourceTcInt || show.ClockSource == ClockSourceWave;
  h.TcTolerance = show.TcTolerance;
  h.Date = show.Date;
  h.SlotStart = m.Directory.SlotStart[static_cast<std::size_t>(slot)];
  m.UploadError = false;
  m.UploadError = !UploadShow(m.Exchange, show.Records, show.CueCount, m.Hardware.HardwareType, h, slot, gauge);
  return true;
}

void MemoryfuncsClick(MemoryFunctions& m, const std::function<void()>& show_dialog) {
  WaitQueueEmpty(m.Exchange, TransmitDrainLimitMs);
  if (!m.Controls.ProjectorsActive()) m.Controls.SetProjectorsActive(true);
  m.UploadError = false;
  // The Reset's identification is parsed before the directory request
  // flushes the line: it names the family (types 7 and 8 differ).
  const bool settled = SettleLine(m.Exchange);
  if (settled) m.Controls.ReadReplies();
  if (!settled || !ReadDirectory(m.Exchange, m.Hardware.HardwareType, m.Directory)) {
    // Ended from outside: no box, the program's end follows.
    if (m.Exchange.Waits.Ended()) return;
    // The projectors stay active, as the controller may simply be slow.
    m.Messages.ShowMessage(MsgKind::Error, MsgButtons::Ok, NoResponseText(m.Language));
    return;
  }
  if (show_dialog) show_dialog();
  if (m.UploadError && !m.Exchange.Waits.Ended())
    m.Messages.ShowMessage(MsgKind::Error, MsgButtons::Ok, TransmissionErrorText(m.Language));
  m.Controls.SetProjectorsActive(false);
}

}  // namespace lumora
