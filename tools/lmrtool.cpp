// lmrtool: the command-line companion of Lumora. Each subcommand lives in
// a file of its own and registers itself; this file only dispatches, and
// opens the module of a subcommand that lives in one (tools/tool_module.h).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "tools/subcommand.h"
#include "tools/tool_module.h"

namespace {

using lumora::tool::Subcommand;
using lumora::tool::Subcommands;

const Subcommand* Find(const std::string& name) {
  for (const auto& c : Subcommands()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

void PrintHelp() {
  // The listing names every subcommand, so every module is opened; one that
  // cannot be is said on stderr and its subcommands are left out.
  for (const auto& m : lumora::tool::ToolModules()) {
    std::string error;
    if (!lumora::tool::LoadToolModule(m, LUMORA_MODULES_FROM_BIN, error)) std::cerr << "lmrtool: " << error << "\n";
  }
  auto cmds = Subcommands();
  std::sort(cmds.begin(), cmds.end(), [](auto& a, auto& b) { return a.name < b.name; });
  std::cout << "Usage: lmrtool COMMAND [ARGS...]\n"
               "  or:  lmrtool COMMAND --help\n"
               "  or:  lmrtool --help | --version\n"
               "The command-line companion of Lumora, the multivision show program.\n\n"
               "Commands:\n";
  std::cout.flush();
  for (const auto& c : cmds) {
    std::printf("  %-10s %s\n", c.name.c_str(), c.summary.c_str());
  }
  std::fflush(stdout);
  std::cout << "\nOptions:\n"
               "  --help     this text\n"
               "  --version  the version of lmrtool\n\n"
               "'lmrtool COMMAND --help' tells more about one command.\n"
               "Exit status: 0 success, 1 a file could not be read or written (decode:\n"
               "a damaged frame), 2 bad input on the command line.\n";
}

void PrintVersion() {
  std::cout << "lmrtool (Lumora) " << LUMORA_VERSION
            << "\n"
               "Copyright (C) 2026 The Lumora developers.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "lmrtool: a command is missing.\nTry 'lmrtool --help' for more information.\n";
    return 2;
  }
  std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    PrintHelp();
    return 0;
  }
  if (first == "--version") {
    PrintVersion();
    return 0;
  }
  const Subcommand* c = Find(first);
  if (c == nullptr) {
    if (const auto* module = lumora::tool::ModuleOf(first)) {
      std::string error;
      if (!lumora::tool::LoadToolModule(*module, LUMORA_MODULES_FROM_BIN, error)) {
        std::cerr << "lmrtool " << first << ": " << error << "\n";
        return 1;
      }
      c = Find(first);
    }
  }
  if (c != nullptr) {
    std::vector<std::string> args(argv + 2, argv + argc);
    if (std::find(args.begin(), args.end(), "--help") != args.end()) {
      std::cout << c->usage;
      if (!c->usage.empty() && c->usage.back() != '\n') std::cout << '\n';
      return 0;
    }
    return c->run(args);
  }
  std::cerr << "lmrtool: unknown command '" << first << "'.\nTry 'lmrtool --help' for more information.\n";
  return 2;
}
