/*
 * Finds which module holds a subcommand and brings that module's subcommands into the program's
 * list. ModuleOf searches a fixed table by name; LoadToolModule opens the file, calls its one
 * export and appends what that returns. A set of file names, kept between calls, stops a second
 * load from adding duplicates.
 */
#include <algorithm>
#include <set>

#include "platform/program_module.h"
#include "tools/tool_module.h"

namespace lumora::tool {

const std::vector<ToolModule>& ToolModules() {
  static const std::vector<ToolModule> modules = {
      {"liblumora_tool_wave.so", {"decode", "render"}},
      {"liblumora_tool_play.so", {"ltc", "play"}},
#ifdef LUMORA_TOOL_PICTURES
      {"liblumora_tool_pictures.so", {"frame", "print", "video"}},
#endif
  };
  return modules;
}

const ToolModule* ModuleOf(const std::string& command) {
  for (const ToolModule& m : ToolModules()) {
    if (std::find(m.commands.begin(), m.commands.end(), command) != m.commands.end()) return &m;
  }
  return nullptr;
}

bool LoadToolModule(const ToolModule& module, const std::string& installed_folder, std::string& error) {
  static std::set<std::string> loaded;
  if (loaded.count(module.file)) return true;
  std::string reasons;
  void* handle = OpenProgramModule(module.file, installed_folder, reasons);
  if (handle == nullptr) {
    error = "the module " + module.file + " cannot be loaded: " + reasons;
    return false;
  }
  using List = std::vector<Subcommand>* (*)();
  auto list = reinterpret_cast<List>(ModuleFunction(handle, "LumoraToolSubcommands"));
  if (list == nullptr) {
    error = "the module " + module.file + " holds no subcommands";
    return false;
  }
  const std::vector<Subcommand>& found = *list();
  // Copies the entries; growth may reallocate, so references into Subcommands() taken before this
  // call may dangle.
  Subcommands().insert(Subcommands().end(), found.begin(), found.end());
  // Recorded only after success, so a failed load can be tried again.
  loaded.insert(module.file);
  return true;
}

}  // namespace lumora::tool
