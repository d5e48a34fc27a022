// The demo show in docs/: the file is the one the code describes, and it
// uses every cue type.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "show/cue_table.h"
#include "show/show_file.h"
#include "tools/demo_show.h"

namespace lumora {
namespace {

TEST(DemoShow, TheFileInDocsIsTheDemoShowAndUsesEveryCueType) {
  std::ifstream in(DEMO_SHOW_PATH, std::ios::binary);
  ASSERT_TRUE(in) << DEMO_SHOW_PATH;
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CueTable demo;
  BuildDemoShow(demo);
  EXPECT_EQ(file, ShowBytes(demo, false)) << "regenerate it with make_demo_show docs/demo.LMR";

  CueTable loaded;
  ASSERT_TRUE(LoadShowBytes(loaded, file.data(), file.size()));
  std::set<int> types;
  for (std::uint16_t i = 0; i < loaded.CueCount(); ++i) {
    types.insert(loaded[i].Type);
    if (i > 0) {
      EXPECT_LE(loaded[i - 1].Time, loaded[i].Time) << "in time order at " << i;
    }
  }
  for (int t = 1; t <= 15; ++t) EXPECT_EQ(types.count(t), 1u) << "cue type " << t;
}

}  // namespace
}  // namespace lumora
