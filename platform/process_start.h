// Starting a sibling program with an argument list. No shell is involved,
// so an argument with blanks, ';' or quotes reaches the program as exactly
// one argument. The program runs on its own (its own session, not our
// child), with the default signal mask whatever this process blocks.
#pragma once

#include <string>
#include <vector>

namespace lumora {

// The full path of an executable called name: a name with a '/' is taken
// as it is; otherwise the folders of firstDirs are tried, then those of
// PATH. Empty when nothing executable is found.
std::string FindProgram(const std::string& name, const std::vector<std::string>& firstDirs);

struct ProcessStartResult {
  bool started = false;
  std::string reason;  // the system's text when not started
};

// Starts programPath with args (argv[0] is the program's file name).
// Returns once the program has been executed or has failed to be.
ProcessStartResult StartDetachedProcess(const std::string& programPath, const std::vector<std::string>& args);

}  // namespace lumora
