// Most of lmrtool's subcommands live in modules that lmrtool opens only
// when one of them runs: playing against the controller needs the clock
// library, the sound server and LTC, the pictures need Qt's GUI and its
// plugins, the sound files libsndfile and its codecs, and loading all of
// that at every start costs the quick subcommands (dump, cmds, ...) many
// times their own work. A module's
// subcommands register themselves in the module as they do in the program;
// the program takes them over after opening it.
#pragma once

#include <string>
#include <vector>

#include "tools/subcommand.h"

// The one export of a module: the subcommands it registered. The module
// stays loaded, so their run functions stay valid.
extern "C" std::vector<lumora::tool::Subcommand>* LumoraToolSubcommands();

namespace lumora::tool {

struct ToolModule {
  std::string file;                   // e.g. "liblumora_tool_play.so"
  std::vector<std::string> commands;  // the subcommands it holds
};

// The modules this build of lmrtool has.
const std::vector<ToolModule>& ToolModules();

// The module that holds `command`, or nullptr when none does.
const ToolModule* ModuleOf(const std::string& command);

// Opens `module` (beside the program, then in `installed_folder` relative to
// the program's folder) and adds its subcommands to Subcommands(). Opening
// it twice adds nothing. false, with the reason, when it cannot be loaded.
bool LoadToolModule(const ToolModule& module, const std::string& installed_folder, std::string& error);

}  // namespace lumora::tool
