// The File menu's memory functions as one flow: the projectors on, the
// directory read, the dialog, the upload, the projectors off again, and
// the messages on the way. The dialog itself comes in as a callback, so
// the flow runs the same under a test.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "base/ui_services.h"
#include "controller/hardware_identity.h"
#include "controller/memory_exchange.h"
#include "controller/program_controls.h"

namespace lumora {

struct MemoryShow {
  std::span<const CueRecord> Records;  // the cues and the entry row behind them
  int CueCount = 0;
  std::string FileName;
  std::uint8_t ClockSource = 0;
  std::uint8_t TcTolerance = 0;
  std::string Date;  // "dd-mmm-yy", today
};

struct MemoryFunctions {
  MemoryExchange& Exchange;
  ProgramControls& Controls;
  MessageBoxService& Messages;
  UiLanguage Language;
  // The identification as the reply parser keeps it: switching the
  // projectors on resets the controller, and its answer decides the
  // family of the directory and the upload.
  const HardwareIdentity& Hardware;
  MemoryDirectory& Directory;  // kept between uses
  bool UploadError = false;
};

// Transmit of the dialog for the selected row (1 .. slot count): the room,
// the question, the upload. True when the dialog is to close.
bool TransmitToRow(MemoryFunctions& m, const MemoryShow& show, int row, const std::function<void(int)>& gauge);

// MemoryfuncsClick. show_dialog shows the directory modally (and calls
// TransmitToRow when the user transmits).
void MemoryfuncsClick(MemoryFunctions& m, const std::function<void()>& show_dialog);

}  // namespace lumora
