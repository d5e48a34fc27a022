// lmrtool undump: the text of lmrtool dump back into a show file, so that a
// show kept as text (in version control, edited in a spreadsheet) can be
// rebuilt.
#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "base/durable_file.h"
#include "show/dump_text.h"
#include "show/show_file.h"
#include "tools/subcommand.h"

namespace lumora::tool {
namespace {

// Far more than 2000 rows of dump text take.
constexpr std::size_t MaxDumpTextBytes = 4u << 20;

// Reads the whole input into text, from standard input when path is "-". On false, reason holds
// the cause and text is not to be used; empty input is no error here and gives an empty text.
bool ReadText(const std::string& path, std::string& text, std::string& reason) {
  std::istream* in = &std::cin;
  std::ifstream file;
  if (path != "-") {
    // Binary mode passes the bytes on as stored, so line ends reach the parser unchanged.
    file.open(path, std::ios::binary);
    if (!file) {
      reason = SystemErrorText(errno);
      return false;
    }
    in = &file;
  }
  // One byte more than the limit is asked for, so that an input of exactly the limit can be told
  // from a longer one without reading the rest.
  text.resize(MaxDumpTextBytes + 1);
  in->read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in->gcount()));
  // A short input sets eofbit and failbit on this read, which is the normal case; testing bad()
  // singles out a real read error.
  if (in->bad()) {
    reason = "read error";
    return false;
  }
  // 4194304 bytes pass; a longer input of whatever length stops at 4194305 and is refused.
  if (text.size() > MaxDumpTextBytes) {
    reason = "larger than any dump of a show";
    return false;
  }
  return true;
}

// Reads and parses the whole text before it touches SHOW, so unreadable or malformed text leaves
// an existing show as it was.
int RunUndump(const std::vector<std::string>& args) {
  std::vector<std::string> paths;
  for (const auto& a : args) {
    // The lone "-" must get through as a path, because ReadText takes it for standard input.
    if (a != "-" && !a.empty() && a[0] == '-') {
      std::cerr << "lmrtool undump: unknown option '" << a << "'. Try 'lmrtool undump --help'.\n";
      return 2;
    }
    paths.push_back(a);
  }
  if (paths.size() != 2) {
    std::cerr << "lmrtool undump: give the text and the show file to write. Try 'lmrtool undump --help'.\n";
    return 2;
  }
  const std::string& source = paths[0];
  const std::string& out = paths[1];

  std::string text;
  std::string reason;
  if (!ReadText(source, text, reason)) {
    std::cerr << "lmrtool undump: cannot read " << (source == "-" ? "the standard input" : source) << ": " << reason
              << "\n";
    return 1;
  }
  const DumpReadResult read = ReadDumpText(text);
  if (!read.Ok()) {
    std::cerr << "lmrtool undump: " << (source == "-" ? "standard input" : source) << ", "
              << DumpReadErrorText(read, text, UiLanguage::English) << "\n";
    return 2;
  }

  CueTable table;
  for (std::size_t i = 0; i < read.Cues.size(); ++i) table[i] = read.Cues[i];
  // The record after the last cue is made blank: three cues fill table[0] to table[2], and
  // table[3] closes them. lmrtool render replays over count + 1 records, so this one has to be
  // defined too.
  table[read.Cues.size()] = BlankCue();
  table.SetCueCount(static_cast<std::uint16_t>(read.Cues.size()));
  // The file's bytes are complete in memory before the replacing starts. For a SHOW named a.lmr
  // the copy of the old file is a.BAK.
  if (!ReplaceFileDurably(out, ShowBytes(table, false), ChangeExtension(out, ".BAK"), &reason)) {
    std::cerr << "lmrtool undump: cannot write " << out << ": " << reason << "\n";
    return 1;
  }
  return 0;
}

// Makes RunUndump, local to this file, known under its command name. What the text says about
// statuses 1 and 2 mirrors the returns above.
const Register Undump({
    "undump",
    "turn the text of lmrtool dump back into a show file",
    "Usage: lmrtool undump TEXT SHOW\n"
    "Reads the text that 'lmrtool dump' prints (from the file TEXT, or the\n"
    "standard input for '-') and writes the show file SHOW from it. Both time\n"
    "forms are read (mm:ss.xx and, from 'dump --seconds', sssss.xx), lines may\n"
    "end in CR LF, and fields a spreadsheet drops at the end of a line count\n"
    "as empty. The gap and line-number columns are not read: the times and the\n"
    "order of the lines make the show. Without the count line ([0003]) every\n"
    "line is a cue, as rows copied from the grid are.\n"
    "A value that no cell shows cannot come back from the text: a type number\n"
    "above 15 becomes a blank cue, a parameter or level the type does not show\n"
    "becomes 0, a CTRL protocol above 3 becomes 0, a comment's bytes after a\n"
    "NUL are lost, and the sort number each cue keeps in the file (used only\n"
    "while sorting) becomes 0.\n"
    "An existing SHOW is kept as SHOW's .BAK copy.\n"
    "Exit status 1 when TEXT cannot be read or SHOW cannot be written, 2 for\n"
    "text that is no dump (the message names its first line that is not).\n",
    RunUndump,
});

}  // namespace
}  // namespace lumora::tool
