/*
 * Starts other programs with posix_spawnp and times them: TimedRunSeconds spawns through
 * SpawnProgram, waits for the child and reads the steady clock around both. Whoever calls
 * SpawnProgram directly gets a running child and has to reap it.
 */
#include "bench/timed_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace lumora {

pid_t SpawnProgram(const std::vector<std::string>& args, const std::string& stdoutPath,
                   const std::string& stderrPath, const std::vector<std::string>& extraEnv) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // env owns the strings and envp only points into them, so env must be complete before the first
  // pointer is taken: a later insertion could move the strings.
  std::vector<std::string> env;
  std::vector<char*> envp;
  if (!extraEnv.empty()) {
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!stdoutPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  // File actions run in the order added, so standard output is already the file when it is
  // duplicated. Sharing one open file keeps one write position; opening the path twice would let
  // the streams overwrite each other.
  if (!stderrPath.empty() && stderrPath == stdoutPath) {
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  } else if (!stderrPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  pid_t pid = -1;
  const int started =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), extraEnv.empty() ? environ : envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return started == 0 ? pid : -1;
}

std::string BesideThisBench(const std::string& name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

std::string LoadAverages() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  // If the file cannot be read, the three strings stay empty and the result is two spaces.
  return one + " " + five + " " + fifteen;
}

double TimedRunSeconds(const std::vector<std::string>& args, const std::string& stdoutPath) {
  // Spawned, not forked: a fork would copy the page tables of the bench,
  // which may hold a lot of memory (the projection bench's pictures), and
  // time that as the program's start.
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = SpawnProgram(args, stdoutPath, {});
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // A non-zero exit code or death by a signal gives -1, however long the run took.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

}  // namespace lumora
