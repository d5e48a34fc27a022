// The export of every lmrtool module (tools/tool_module.h); the rest of a
// module is hidden.
#include "tools/tool_module.h"

extern "C" __attribute__((visibility("default"))) std::vector<lumora::tool::Subcommand>* LumoraToolSubcommands() {
  return &lumora::tool::Subcommands();
}
