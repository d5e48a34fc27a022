// Reading PDF files back with pdftotext, for the printout's tests; the
// programs run through the shared test runner.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_tool.h"

namespace lumora::testing {

// What a run gave: exit status and output.
using ProgramRun = ToolResult;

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
