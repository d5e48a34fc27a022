// Runs a program with an argument list and a time limit, and keeps what
// it wrote, for the tests that read PDF files back with pdftotext.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace lumora::testing {

struct ProgramRun {
  int status = -1;  // exit status, -1 when it did not exit normally
  std::string out, err;
};

inline std::string ReadText(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

// program: a path or a name looked up on PATH; scratch: a folder for the
// captured output.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& scratch, int seconds = 120) {
  const std::string outPath = scratch + "/run.stdout", errPath = scratch + "/run.stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(program.c_str(), argv.data());
    _exit(127);
  }
  ProgramRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << program << " did not finish in " << seconds << " s";
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = ReadText(outPath);
  run.err = ReadText(errPath);
  return run;
}

// The pages of a PDF as pdftotext -layout reads them (form feeds split
// the pages; the last, empty piece after the final one is dropped).
inline std::vector<std::string> PdfPages(const std::string& pdf, const std::string& scratch) {
  ProgramRun r = RunProgram("pdftotext", {"-layout", pdf, "-"}, scratch);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> pages;
  std::size_t start = 0;
  for (std::size_t ff; (ff = r.out.find('\f', start)) != std::string::npos; start = ff + 1) {
    pages.push_back(r.out.substr(start, ff - start));
  }
  if (start < r.out.size() && r.out.find_first_not_of(" \n", start) != std::string::npos) {
    pages.push_back(r.out.substr(start));
  }
  return pages;
}

// The lines of text, blank lines left out.
inline std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
    start = nl + 1;
  }
  return lines;
}

// s without blanks, for comparing texts whatever the spacing of the layout.
inline std::string Squeezed(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != ' ' && c != '\t') out += c;
  }
  return out;
}

}  // namespace lumora::testing
