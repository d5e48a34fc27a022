// lmrtool dump: a show file as the cue grid shows it, one line per row.
#include <iostream>
#include <string>

#include "show/dump_text.h"
#include "show/show_file.h"
#include "tools/subcommand.h"

namespace lumora::tool {
namespace {

// Turns the arguments into one show path and a time format, loads the show into a cue table and
// prints the text built from that table in one piece. A mistake on the command line gives status
// 2, a show that does not load gives 1, and neither writes anything to standard output.
int RunDump(const std::vector<std::string>& args) {
  std::string path;
  bool seconds = false;
  for (const auto& a : args) {
    if (a == "--seconds") {
      seconds = true;
    } else if (path.empty() && (a.empty() || a[0] != '-')) {
      // An empty argument lands here too and leaves path empty, so it ends at the question below.
      path = a;
    } else {
      std::cerr << "lmrtool dump: unexpected argument '" << a << "'. Try 'lmrtool dump --help'.\n";
      return 2;
    }
  }
  if (path.empty()) {
    std::cerr << "lmrtool dump: which show file? Try 'lmrtool dump --help'.\n";
    return 2;
  }

  CueTable table;
  ShowDocument doc;
  // The load call is given no path of its own, so the name has to be in the document before it.
  doc.CurrentFileName = path;
  if (!LoadFile(doc, table)) {
    std::cerr << NoShowFileText << "\n";
    return 1;
  }
  std::cout << DumpShow(table, seconds);
  return std::cout ? 0 : 1;
}

const Register Dump({
    "dump",
    "print a show file as the cue grid shows it",
    "Usage: lmrtool dump SHOW [--seconds]\n"
    "Prints the show file SHOW as the cue grid shows it, in UTF-8: one line\n"
    "per grid row (every cue, then the blank entry row), the eleven cell\n"
    "texts of the row separated by tabs (wait mark, time, relative mark, type,\n"
    "target, parameter, level, gap to the next cue, comment, line number,\n"
    "block mark), and last the cue count as in the status line, e.g. [0003].\n"
    "  --seconds  times in the seconds form (sssss.xx) instead of mm:ss.xx\n"
    "Exit status 1 when SHOW cannot be read or is no show file.\n",
    RunDump,
});

}  // namespace
}  // namespace lumora::tool
