// lmrtool's subcommands register themselves here, one file each
// (tools/cmd_*.cpp), so that adding one touches no other file.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lumora::tool {

struct Subcommand {
  std::string name;
  std::string summary;  // one line for `lmrtool --help`
  std::string usage;    // full text for `lmrtool NAME --help`
  // args excludes the program and subcommand names; returns the exit code.
  std::function<int(const std::vector<std::string>& args)> run;
};

std::vector<Subcommand>& Subcommands();

struct Register {
  explicit Register(Subcommand cmd) { Subcommands().push_back(std::move(cmd)); }
};

}  // namespace lumora::tool
