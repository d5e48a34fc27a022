// Runs of another program, timed by the wall clock: the benchmarks measure
// lmrtool's subcommands as a user would start them. And the one way the
// benchmarks start the programs they measure against, and read the load
// the machine gives them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace lumora {

// Starts args[0] (looked up on PATH) with args, without waiting: standard
// input from /dev/null, standard output into stdoutPath and standard error
// into stderrPath (either left as this program's when empty; the same path
// takes both), with extraEnv ("NAME=value") added to this program's
// environment. -1 when it could not start.
pid_t SpawnProgram(const std::vector<std::string>& args, const std::string& stdoutPath,
                   const std::string& stderrPath, const std::vector<std::string>& extraEnv = {});

// Starts args[0] (looked up on PATH) with args and waits for it, its
// standard output into stdoutPath when one is given (a command that prints a
// whole show is timed without a terminal). The wall time of the run in
// seconds, or a negative value when it failed.
// The program of that name in the folder of this bench (the build's bin).
std::string BesideThisBench(const std::string& name);

// The machine's load averages over 1, 5 and 15 minutes, as the kernel
// tells them ("0.52 1.10 3.07"): on a shared machine every figure is
// printed with the load it was taken under.
std::string LoadAverages();

double TimedRunSeconds(const std::vector<std::string>& args, const std::string& stdoutPath = {});

}  // namespace lumora
