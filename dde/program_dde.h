// The cadenz AV link and the scripting interface as lmr32 runs them: our
// items (/EEI) and /Lumora on net.lumora.AVClient, the conversation with
// cadenz AV, the cadenz panel's four buttons, and what playback calls
// (SendClockToCadenz, the Play and Stop pokes). Holds no logic of its own;
// that is in CadenzLink and the program's controls.
#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "controller/program_controls.h"
#include "dde/cadenz_link.h"

namespace lumora {

class CadenzServer;
class DBusCadenzConversation;
class LumoraScriptObject;
class ShellProgram;
class TMainForm;
struct Settings;
struct ShellState;

class ProgramDde final : public QObject {
  Q_OBJECT
 public:
  ProgramDde(ShellProgram& program, ShellState& state, Settings& settings, ProgramControls& controls);
  ~ProgramDde() override;

  // Start-up's DDE step: the items and /Lumora on the bus, then
  // ConnectCadenz. Without a session bus the program runs on without the
  // link (said on stderr and in the message bar).
  void SetupDde();

  CadenzLink& Link() { return *link_; }
  bool Connected() const { return link_->Connected(); }
  // The user pressed Play or Edit itself.
  void PokeCadenz(const std::string& item);
  void SendClockToCadenz(ShowTime t) { link_->SendClockToCadenz(t); }

  void BtnWndClick();
  void BtnTimeToLocClick();
  void BtnPrepareClick();
  void BtnInsertClick();

 private:
  class Host;
  class Script;

  ShellProgram& program_;
  ShellState& state_;
  Settings& settings_;
  ProgramControls& controls_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<Script> script_;
  std::unique_ptr<DBusCadenzConversation> conversation_;
  std::unique_ptr<CadenzLink> link_;
  std::unique_ptr<CadenzServer> server_;
  std::unique_ptr<LumoraScriptObject> scriptObject_;
};

}  // namespace lumora
