// The controller's tools in lmr32's main window: File / Memory functions,
// File / Generate timecode, Tools / Preview, a click on a projector's
// letter or slide number, and Alt+A to Alt+O. Builds the dialogs once and
// hands every step to the Qt-free functions of this folder.
#pragma once

#include <QObject>
#include <memory>

#include "controller/memory_exchange.h"
#include "controller/program_controls.h"

namespace lumora {

class PreviewSession;
class ShellProgram;
class TFormatDlg;
class TMemoryDlg;
class TPreViewDlg;
class TimecodeGeneration;
struct ControllerLink;
struct HardwareIdentity;
struct PreviewContext;
struct Settings;
struct ShellState;

class ProgramControllerTools final : public QObject {
  Q_OBJECT
 public:
  ProgramControllerTools(ShellProgram& program, ShellState& state, Settings& settings, ControllerLink& link,
                         HardwareIdentity& hardware, ProgramControls& controls);
  ~ProgramControllerTools() override;

  // After start-up and the engine's attachment (the language, the
  // transport and the clock are known).
  void Wire();

  void MemoryfuncsClick();
  void FormatiereTC1Click();
  // The preview for projector p; nothing in Play mode.
  void PreViewClick(int projector);

  TMemoryDlg* MemoryDlg() const { return memoryDlg_.get(); }
  TPreViewDlg* PreViewDlg() const { return previewDlg_.get(); }

 private:
  class Waits;
  class FormatClockAdapter;

  ShellProgram& program_;
  ShellState& state_;
  Settings& settings_;
  ControllerLink& link_;
  HardwareIdentity& hardware_;
  ProgramControls& controls_;
  MemoryDirectory directory_;
  std::unique_ptr<Waits> waits_;
  std::unique_ptr<FormatClockAdapter> formatClock_;
  std::unique_ptr<TimecodeGeneration> generation_;
  std::unique_ptr<PreviewContext> previewContext_;
  std::unique_ptr<PreviewSession> previewSession_;
  std::unique_ptr<TMemoryDlg> memoryDlg_;
  std::unique_ptr<TFormatDlg> formatDlg_;
  std::unique_ptr<TPreViewDlg> previewDlg_;
};

}  // namespace lumora
