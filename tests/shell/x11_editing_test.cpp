// lmr32 on an X display (a virtual one, xvfb-run), driven by key events
// that the X server delivers, as a new user's keyboard would: a show typed
// into the grid, every step undone with Ctrl+Z and redone with Ctrl+Y, and
// rows copied in one running Lumora and pasted into another through the
// system clipboard. xdotool sends the keys; each lmr32 has a settings
// folder of its own, so that the two are separate programs as on two
// users' desktops, and lumora-ctlsim serves its COM1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devices/ctlsim_process.h"
#include "show/show_file.h"
#include "tests/show/temp_dir.h"
#include "tests/support/child_process.h"
#include "tests/support/run_tool.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::uint8_t> Bytes(const std::string& path) {
  const std::string s = testing::Slurp(path);
  return {s.begin(), s.end()};
}

ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// One running lmr32 on the display, with its own settings folder and its
// own stand-in controller.
class Lumora {
 public:
  Lumora(const std::string& folder, const std::string& show) : folder_(folder), show_(show) {
    fs::create_directories(folder_ + "/home");
    fs::create_directories(folder_ + "/run");
    fs::permissions(folder_ + "/run", fs::perms::owner_all);
    started_ = ctlsim_.Start(CtlsimBesideThisProgram(), {}, 10000);
    EXPECT_TRUE(started_) << ctlsim_.error();
    if (!started_) return;
    started_ =
        lmr32_.Start(testing::SiblingProgram("lmr32"), {"--clock", "int", show_},
                     {"QT_QPA_PLATFORM=xcb", "LUMORA_HOME=" + folder_ + "/home", "XDG_RUNTIME_DIR=" + folder_ + "/run",
                      "LC_ALL=C.UTF-8", "LANG=C.UTF-8", "LUMORA_COM1=" + ctlsim_.ptyPath()},
                     folder_ + "/out", folder_ + "/err");
    EXPECT_TRUE(started_);
  }
  ~Lumora() {
    if (started_ && lmr32_.Running()) {
      lmr32_.Signal(SIGTERM);
      lmr32_.Wait(20000);
    }
  }

  // The main window, once it is up (at most 30 s); empty when it never came.
  std::string Window() {
    if (!window_.empty() || !started_) return window_;
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (window_.empty() && std::chrono::steady_clock::now() < until && lmr32_.Running()) {
      window_ = FirstWindow(
          testing::RunProgram(
              "xdotool", {"search", "--all", "--onlyvisible", "--pid", std::to_string(Pid()), "--name", "^Lumora 3.3$"},
              folder_, 10s)
              .out);
      if (window_.empty()) std::this_thread::sleep_for(100ms);
    }
    EXPECT_FALSE(window_.empty()) << "no window; lmr32 said: " << lmr32_.Err();
    return window_;
  }
  // A message box of this program, when one is up.
  std::string Box() {
    return FirstWindow(
        testing::RunProgram(
            "xdotool", {"search", "--all", "--onlyvisible", "--pid", std::to_string(Pid()), "--name", "^LUMORA 3.2$"},
            folder_, 10s)
            .out);
  }
  // The X input focus to window, then the keys (xdotool key names).
  void Keys(const std::string& window, const std::vector<std::string>& keys) {
    Xdotool({"windowfocus", "--sync", window});
    std::vector<std::string> args = {"key", "--delay", "40"};
    args.insert(args.end(), keys.begin(), keys.end());
    Xdotool(args);
  }
  void Keys(const std::vector<std::string>& keys) { Keys(Window(), keys); }
  void Type(const std::string& text) {
    Xdotool({"windowfocus", "--sync", Window()});
    Xdotool({"type", "--delay", "40", text});
  }
  // Save from the File menu (F10, its fourth entry) and waits until the
  // show file was replaced (a save writes a new file in its place).
  bool Save() {
    const ino_t before = Inode(show_);
    Keys({"F10", "Down", "Down", "Down", "Down", "Return"});
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (Inode(show_) == before && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
    return Inode(show_) != before;
  }
  bool Running() { return lmr32_.Running(); }
  int EndWithAltX() {
    Keys({"alt+x"});
    bool late = false;
    const int status = lmr32_.Wait(20000, &late);
    return late ? -1 : status;
  }
  std::string Err() const { return lmr32_.Err(); }

 private:
  static std::string FirstWindow(const std::string& listing) { return listing.substr(0, listing.find('\n')); }
  int Pid() const { return static_cast<int>(lmr32_.Pid()); }
  void Xdotool(const std::vector<std::string>& args) {
    testing::ToolResult r = testing::RunProgram("xdotool", args, folder_, 60s);
    EXPECT_EQ(r.status, 0) << "xdotool " << args.front() << ": " << r.err;
  }

  std::string folder_;
  std::string show_;
  CtlsimProcess ctlsim_;
  ChildProcess lmr32_;
  bool started_ = false;
  std::string window_;
};

class X11EditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  }
  testing::TempDir dir_;
};

TEST_F(X11EditingTest, AShowTypedThenEveryStepUndoneAndRedoneSavesAsBefore) {
  const std::string show = dir_.path() + "/typed.LMR";
  testing::WriteShow(show, {});
  Lumora lumora(dir_.path() + "/one", show);
  ASSERT_FALSE(lumora.Window().empty());
  ASSERT_TRUE(lumora.Box().empty()) << "a message box is open at start";
  ASSERT_TRUE(lumora.Save());
  const std::vector<std::uint8_t> empty = Bytes(show);

  // From the time cell of the entry row: DISS A+B at 2.5 s with a gap of
  // 3 s, a comment and the wait and block marks; then a FADE of C to 70 %
  // on the next row, its time typed as 5 s; then a line inserted above.
  lumora.Keys({"Right", "Right"});
  lumora.Type("dab");
  lumora.Keys({"Right"});
  lumora.Type("02.5");
  lumora.Keys({"Return", "Right", "Right"});
  lumora.Type("0300");
  lumora.Keys({"Return", "Right"});
  lumora.Type("Anfang");
  lumora.Keys({"Return", "Home"});
  lumora.Type("x*");
  lumora.Keys({"Down", "Right", "Right", "Right"});
  lumora.Type("fc");
  lumora.Keys({"Right"});
  lumora.Type("01,0");
  lumora.Keys({"Return", "Right"});
  lumora.Type("7");
  lumora.Keys({"Left", "Left", "Left", "Left", "Left"});
  lumora.Type("0005,00");
  lumora.Keys({"Return", "Insert"});
  ASSERT_TRUE(lumora.Save());
  const std::vector<std::uint8_t> typed = Bytes(show);
  ASSERT_EQ(typed.size(), empty.size() + 3 * CueRecordSize) << "two cues and the inserted line";

  // More Ctrl+Z than there were steps: the extra ones find nothing left.
  lumora.Keys(std::vector<std::string>(60, "ctrl+z"));
  ASSERT_TRUE(lumora.Save());
  EXPECT_EQ(Bytes(show), empty) << "the undos did not go back to the empty grid";

  lumora.Keys(std::vector<std::string>(60, "ctrl+y"));
  ASSERT_TRUE(lumora.Save());
  EXPECT_EQ(Bytes(show), typed) << "the redos did not give the typed show again";
  EXPECT_TRUE(lumora.Box().empty());
  EXPECT_EQ(lumora.EndWithAltX(), 0) << lumora.Err();
}

TEST_F(X11EditingTest, RowsCopiedInOneLumoraArePastedInAnother) {
  // Cues 1 and 3 of four are marked; Ctrl+C copies those two.
  std::vector<CueRecord> cues;
  for (int i = 0; i < 4; ++i) {
    CueRecord r = BlankCue();
    r.Type = static_cast<std::uint8_t>(CueType::Diss);
    r.Target = static_cast<std::uint16_t>(1u << i);
    r.Param = static_cast<std::uint8_t>(10 + i);
    r.Time = 100 * (i + 1);
    r.Comment[0] = static_cast<char>('a' + i);
    if (i % 2 == 1) r.Flags = BlockMark;
    cues.push_back(r);
  }
  const std::string from = dir_.path() + "/from.LMR", to = dir_.path() + "/to.LMR";
  testing::WriteShow(from, cues);
  testing::WriteShow(to, {});
  Lumora one(dir_.path() + "/one", from);
  Lumora two(dir_.path() + "/two", to);
  ASSERT_FALSE(one.Window().empty());
  ASSERT_FALSE(two.Window().empty());
  ASSERT_NE(one.Window(), two.Window());

  one.Keys({"ctrl+c"});
  two.Keys({"ctrl+v"});
  // The paste asks where the rows go in time: No keeps their own times.
  std::string box;
  const auto until = std::chrono::steady_clock::now() + 20s;
  while ((box = two.Box()).empty() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(100ms);
  ASSERT_FALSE(box.empty()) << "the paste asked nothing";
  two.Keys(box, {"n"});
  const auto closing = std::chrono::steady_clock::now() + 20s;
  while (!two.Box().empty() && std::chrono::steady_clock::now() < closing) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(two.Box().empty()) << "the question is still open";
  ASSERT_TRUE(two.Save());

  // The copied records, byte for byte (they come in marked, as they were)
  // but for the last two, the sort's scratch index, which a save writes as
  // the table's sort left it.
  const std::vector<std::uint8_t> got = Bytes(to);
  ASSERT_EQ(got.size(), ShowHeaderSize + 2 * CueRecordSize);
  const std::vector<std::uint8_t> source = Bytes(from);
  for (int k = 0; k < 2; ++k) {
    const std::size_t at = ShowHeaderSize + static_cast<std::size_t>(k) * CueRecordSize;
    const std::size_t src = ShowHeaderSize + static_cast<std::size_t>(2 * k + 1) * CueRecordSize;
    constexpr std::size_t Shown = CueRecordSize - 2;
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin() + at, got.begin() + at + Shown),
              std::vector<std::uint8_t>(source.begin() + src, source.begin() + src + Shown))
        << "row " << k;
  }
  EXPECT_TRUE(one.Running());
  EXPECT_EQ(one.EndWithAltX(), 0) << one.Err();
  EXPECT_EQ(two.EndWithAltX(), 0) << two.Err();
}

}  // namespace
}  // namespace lumora::test
