// lmrtool: the command-line companion of Lumora. Each subcommand lives in
// a file of its own and registers itself; this file only dispatches.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "tools/subcommand.h"

namespace lumora::tool {
std::vector<Subcommand>& Subcommands() {
  static std::vector<Subcommand> all;
  return all;
}
}  // namespace lumora::tool

namespace {

void PrintHelp() {
  using lumora::tool::Subcommands;
  auto cmds = Subcommands();
  std::sort(cmds.begin(), cmds.end(), [](auto& a, auto& b) { return a.name < b.name; });
  std::cout << "Usage: lmrtool COMMAND [ARGS...]\n"
               "The command-line companion of Lumora, the multivision show program.\n\n"
               "Commands:\n";
  for (const auto& c : cmds) {
    std::printf("  %-10s %s\n", c.name.c_str(), c.summary.c_str());
  }
  std::cout << "\n'lmrtool COMMAND --help' tells more about one command.\n"
               "  --help     this text\n  --version  the version of lmrtool\n";
}

}  // namespace

int main(int argc, char** argv) {
  using lumora::tool::Subcommands;
  if (argc < 2) {
    PrintHelp();
    return 2;
  }
  std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    PrintHelp();
    return 0;
  }
  if (first == "--version") {
    std::cout << "lmrtool " << LUMORA_VERSION << "\n";
    return 0;
  }
  for (const auto& c : Subcommands()) {
    if (c.name == first) {
      std::vector<std::string> args(argv + 2, argv + argc);
      if (std::find(args.begin(), args.end(), "--help") != args.end()) {
        std::cout << c.usage;
        if (!c.usage.empty() && c.usage.back() != '\n') std::cout << '\n';
        return 0;
      }
      return c.run(args);
    }
  }
  std::cerr << "lmrtool: unknown command '" << first << "'. Try 'lmrtool --help'.\n";
  return 2;
}
