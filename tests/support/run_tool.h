// Runs one of the program's own executables (they lie next to the test
// program) with a time limit and collects its exit status and output.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"

namespace lumora::testing {

struct ToolResult {
  int status = -1;  // exit status, -1 when killed or not run
  std::string out, err;
};

inline std::string SiblingProgram(const std::string& name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// program: a path, or a name looked up on PATH; scratch: a folder for the
// captured output files.
inline ToolResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& scratch, std::chrono::seconds limit = std::chrono::seconds(120),
                             const std::vector<std::pair<std::string, std::string>>& env = {}) {
  const std::string outPath = scratch + "/tool.out", errPath = scratch + "/tool.err";
  std::vector<std::string> vars;
  for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
  ToolResult run;
  test::ChildProcess child;
  if (!child.Start(program, args, vars, outPath, errPath)) {
    ADD_FAILURE() << program << " could not be started";
    return run;
  }
  bool timedOut = false;
  const int status = child.Wait(static_cast<int>(std::chrono::milliseconds(limit).count()), &timedOut);
  if (timedOut) {
    ADD_FAILURE() << program << " did not finish in time";
    return run;
  }
  run.status = status;
  run.out = Slurp(outPath);
  run.err = Slurp(errPath);
  return run;
}

}  // namespace lumora::testing
