// Runs of another program, timed by the wall clock: the benchmarks measure
// lmrtool's subcommands as a user would start them.
#pragma once

#include <string>
#include <vector>

namespace lumora {

// Starts args[0] (looked up on PATH) with args and waits for it, its
// standard output into stdoutPath when one is given (a command that prints a
// whole show is timed without a terminal). The wall time of the run in
// seconds, or a negative value when it failed.
double TimedRunSeconds(const std::vector<std::string>& args, const std::string& stdoutPath = {});

}  // namespace lumora
