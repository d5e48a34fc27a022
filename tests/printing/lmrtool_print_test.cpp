// lmrtool print run for real and its PDF read back with pdftotext -layout:
// a header on every page with its number, 60 rows a page, every row's
// cell texts in column order (compared with lmrtool dump, which gives the
// grid's texts), and the refusals that leave no file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "show/charset.h"
#include "show/show_file.h"
#include "tests/printing/run_program.h"
#include "tests/show/temp_dir.h"

namespace lumora {
namespace {

using testing::PdfPages;
using testing::ProgramRun;
using testing::RunProgram;
using testing::Squeezed;
using testing::TempDir;
using testing::TextLines;

std::string Lmrtool() { return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "lmrtool").string(); }

// A show of n cues of every kind of cell: marks, types, targets, comments
// with letters beyond ASCII.
void WriteShow(const std::string& path, int n) {
  CueTable t;
  static const char* Comments[] = {"Intro", "Überblendung", "", "Pause zwei", "Schluß"};
  for (int i = 0; i < n; ++i) {
    CueRecord r = BlankCue();
    r.Type = static_cast<std::uint8_t>(1 + i % 7);
    r.Time = 20 * i + (i % 3);
    r.Target = static_cast<std::uint16_t>(1u << (i % 16));
    r.Param = static_cast<std::uint8_t>(i % 9);
    r.Flags = static_cast<std::uint8_t>(i % 4 == 0 ? BlockMark : (i % 5 == 0 ? WaitMark : 0));
    std::string comment = Utf8ToWindows1252(Comments[i % 5]);
    for (std::size_t k = 0; k < comment.size() && k < CommentLength; ++k) r.Comment[k] = comment[k];
    t[i] = r;
  }
  t[n] = BlankCue();
  t.SetCueCount(static_cast<std::uint16_t>(n));
  std::vector<std::uint8_t> bytes = ShowBytes(t, false);
  testing::WriteAll(path, bytes);
}

// The rows of lmrtool dump: the cell texts of each row, squeezed.
std::vector<std::string> DumpRows(const std::string& show, const TempDir& dir, bool seconds = false) {
  std::vector<std::string> args = {"dump", show};
  if (seconds) args.push_back("--seconds");
  ProgramRun r = RunProgram(Lmrtool(), args, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> rows = TextLines(r.out);
  if (!rows.empty()) rows.pop_back();  // the cue count line
  for (auto& row : rows) row = Squeezed(row);
  return rows;
}

// pdftotext does not keep the header's runs of blanks, so the header is
// compared without blanks: its fixed words, the file name, a date and the
// page number between dashes at the end.
void ExpectHeader(const std::string& line, const std::string& fileName, std::size_t page) {
  const std::string s = Squeezed(line);
  const std::string head = "KESTRONLUMORAV3.30[07-07-98]File:" + fileName + "Date:";
  const std::string tail = "-" + std::to_string(page) + "-";
  EXPECT_EQ(s.substr(0, head.size()), head) << line;
  ASSERT_GT(s.size(), head.size() + tail.size()) << line;
  EXPECT_EQ(s.substr(s.size() - tail.size()), tail) << line;
  // Something of the date stands between them: at least the year.
  EXPECT_GE(s.size(), head.size() + tail.size() + 4) << line;
}

// Checks every page of a printout against the dump of its show.
void ExpectPrintout(const std::vector<std::string>& pages, const std::vector<std::string>& rows,
                    const std::string& fileName) {
  const std::size_t expectedPages = (rows.size() + 59) / 60;
  ASSERT_EQ(pages.size(), expectedPages);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    std::vector<std::string> lines = TextLines(pages[p]);
    ASSERT_FALSE(lines.empty()) << "page " << p + 1;
    ExpectHeader(lines[0], fileName, p + 1);
    const std::size_t first = p * 60;
    const std::size_t count = std::min<std::size_t>(60, rows.size() - first);
    ASSERT_EQ(lines.size(), 1 + count) << "page " << p + 1;
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(Squeezed(lines[1 + i]), rows[first + i]) << "row " << first + i;
    }
  }
}

class LmrtoolPrint : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(LmrtoolPrint, PagesHeadersAndRows) {
  struct Case {
    int cues;
    std::size_t pages;
  };
  const Case cases[] = {{0, 1}, {60, 2}, {61, 2}, {2000, 34}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cues);
    const std::string show = dir_ / ("S" + std::to_string(c.cues) + ".LMR");
    const std::string pdf = dir_ / "out.pdf";
    WriteShow(show, c.cues);
    ProgramRun run = RunProgram(Lmrtool(), {"print", show, pdf}, dir_.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    std::vector<std::string> pages = PdfPages(pdf, dir_.path());
    EXPECT_EQ(pages.size(), c.pages);
    ExpectPrintout(pages, DumpRows(show, dir_), std::filesystem::path(show).filename().string());
  }
}

TEST_F(LmrtoolPrint, WidthMovesTheColumnsNotTheTexts) {
  const std::string show = dir_ / "W.LMR";
  WriteShow(show, 5);
  const std::vector<std::string> rows = DumpRows(show, dir_);
  for (const char* width : {"320", "628", "1200"}) {
    const std::string pdf = dir_ / (std::string(width) + ".pdf");
    ProgramRun run = RunProgram(Lmrtool(), {"print", show, pdf, "--width", width}, dir_.path());
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectPrintout(PdfPages(pdf, dir_.path()), rows, "W.LMR");
  }
}

TEST_F(LmrtoolPrint, SecondsFormAsTheDumpShowsIt) {
  const std::string show = dir_ / "T.LMR";
  WriteShow(show, 65);
  const std::string pdf = dir_ / "t.pdf";
  ProgramRun run = RunProgram(Lmrtool(), {"print", "--seconds", show, pdf}, dir_.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> rows = DumpRows(show, dir_, true);
  ASSERT_NE(rows, DumpRows(show, dir_));
  ExpectPrintout(PdfPages(pdf, dir_.path()), rows, "T.LMR");
}

TEST_F(LmrtoolPrint, RefusalsExitTwoAndLeaveNoFile) {
  const std::string show = dir_ / "OK.LMR";
  WriteShow(show, 3);
  const std::string notShow = dir_ / "BAD.LMR";
  testing::WriteAll(notShow, std::vector<std::uint8_t>(300, 'x'));
  const std::string readOnly = dir_ / "ro";
  std::filesystem::create_directory(readOnly);
  chmod(readOnly.c_str(), 0555);
  const bool rootCanWrite = access(readOnly.c_str(), W_OK) == 0;

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;      // must not exist afterwards
    const char* message;  // part of stderr
  };
  const std::string out = dir_ / "never.pdf";
  std::vector<Case> cases = {
      {"not a show", {"print", notShow, out}, out, "No LUMORA file."},
      {"missing show", {"print", dir_ / "NONE.LMR", out}, out, "not found"},
      {"no such folder", {"print", show, dir_ / "no/such/dir/x.pdf"}, dir_ / "no/such/dir/x.pdf", "cannot write"},
      {"one file only", {"print", show}, out, "usage"},
      {"bad width", {"print", show, out, "--width", "wide"}, out, "--width"},
      {"zero width", {"print", show, out, "--width", "0"}, out, "--width"},
      {"unknown option", {"print", show, out, "--colour"}, out, "unknown option"},
  };
  if (!rootCanWrite)
    cases.push_back({"read-only folder", {"print", show, readOnly + "/x.pdf"}, readOnly + "/x.pdf", "cannot write"});
  for (const Case& c : cases) {
    ProgramRun run = RunProgram(Lmrtool(), c.args, dir_.path());
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(c.out)) << c.name;
  }
  // Nothing of a temporary is left in the folders tried either.
  for (const auto& entry : std::filesystem::directory_iterator(readOnly)) ADD_FAILURE() << entry.path();
  chmod(readOnly.c_str(), 0755);
}

TEST_F(LmrtoolPrint, AFailedRunKeepsAnExistingOutput) {
  const std::string pdf = dir_ / "keep.pdf";
  testing::WriteAll(pdf, {'o', 'l', 'd'});
  const std::string notShow = dir_ / "BAD.LMR";
  testing::WriteAll(notShow, std::vector<std::uint8_t>(40, 0));
  ProgramRun run = RunProgram(Lmrtool(), {"print", notShow, pdf}, dir_.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(testing::Slurp(pdf), "old");
}

}  // namespace
}  // namespace lumora
