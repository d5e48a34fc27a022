// Writes the demo show of docs/ (see demo_show.h) to the file named.
#include <cstdio>

#include "show/show_file.h"
#include "tools/demo_show.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_show FILE.LMR\n");
    return 2;
  }
  lumora::CueTable table;
  lumora::BuildDemoShow(table);
  std::vector<std::uint8_t> bytes = lumora::ShowBytes(table, false);
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
