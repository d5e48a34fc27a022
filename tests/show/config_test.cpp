/*
 * Checks how the settings file is read and written: a fixed header, then a record of 13 bytes,
 * each field at its own place. Most tests put a header before chosen record bytes, decode the
 * result into a Settings object and compare the fields, since reading resets some fields and
 * leaves others as they were. Writing is compared with the expected file bytes and read back. The
 * last test sets environment variables for a while to see which folder holds the file.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "show/config.h"
#include "tests/show/temp_dir.h"

namespace lumora {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// The record may be shorter than a full one, down to nothing, which gives a file cut off after its
// header.
std::vector<std::uint8_t> File(const std::vector<std::uint8_t>& record) {
  std::vector<std::uint8_t> b(ConfigHeader.begin(), ConfigHeader.end());
  b.insert(b.end(), record.begin(), record.end());
  return b;
}

// Settings that differ from the defaults everywhere, to see what is reset.
Settings Busy() {
  Settings s;
  s.TimeFormatSeconds = true;
  s.ComPort = 1;
  s.VexioActive = true;
  s.VexioChosen = true;
  s.VexioAddressIndex = 5;
  s.TimecodeInput = 2;
  s.TcTolerance = 30;
  s.Autoplay = true;
  s.ClockSource = 3;
  s.Spare = 9;
  return s;
}

TEST(Config, TheWorkedExample) {
  TempDir dir;
  // Counting record bytes from 0: byte 3 is the COM port, 5 the port code (3 makes Vexio active),
  // 7 the address index (2 selects 0x350), 9 the timecode input, 10 the tolerance (0x0A is 10), 11
  // autoplay and 12 the clock source.
  WriteAll(dir / "LUMORA.CFG", File({0x01, 0xFF, 0xFF, 0x01, 0x00, 0x03, 0x01, 0x02, 0x00, 0x01, 0x0A, 0x01, 0x02}));
  Settings s;
  const ConfigReadResult r = ReadConfig(s, dir / "LUMORA.CFG");
  EXPECT_TRUE(r.fileFound);
  EXPECT_TRUE(r.headerMatched);
  EXPECT_TRUE(s.TimeFormatSeconds);
  EXPECT_EQ(s.ComPort, 1);
  EXPECT_TRUE(s.VexioActive);
  EXPECT_EQ(VexioAddressTable[s.VexioAddressIndex], 0x350);
  EXPECT_EQ(s.TimecodeInput, 1);
  EXPECT_EQ(s.TcTolerance, 10);
  EXPECT_TRUE(s.Autoplay);
  EXPECT_EQ(s.ClockSource, 2);
  EXPECT_FALSE(s.VexioChosen);  // not in the file: the options dialog sets it
}

TEST(Config, BytesAreReadByTheirRules) {
  struct Case {
    const char* what;
    std::size_t byte;
    std::uint8_t value;
    bool (*check)(const Settings&);
  };
  const Case cases[] = {
      {"clock source mod 4", 12, 6, [](const Settings& s) { return s.ClockSource == 2; }},
      {"address index mod 8", 7, 9, [](const Settings& s) { return s.VexioAddressIndex == 1; }},
      {"COM port bit 0", 3, 0xFE, [](const Settings& s) { return s.ComPort == 0; }},
      {"COM port bit 0 set", 3, 0x03, [](const Settings& s) { return s.ComPort == 1; }},
      {"any non-zero is seconds", 0, 0x80, [](const Settings& s) { return s.TimeFormatSeconds; }},
      {"any non-zero is autoplay", 11, 7, [](const Settings& s) { return s.Autoplay; }},
      {"port code other than 3", 5, 5, [](const Settings& s) { return !s.VexioActive; }},
      {"tolerance as is", 10, 200, [](const Settings& s) { return s.TcTolerance == 200; }},
      {"timecode input as is", 9, 7, [](const Settings& s) { return s.TimecodeInput == 7; }},
      {"spare kept", 8, 0xAB, [](const Settings& s) { return s.Spare == 0xAB; }},
  };
  for (const auto& c : cases) {
    // All other bytes are zero, so a check sees the effect of one byte alone: 6 in byte 12 gives
    // clock source 6 mod 4 = 2, and 9 in byte 7 gives address index 9 mod 8 = 1.
    std::vector<std::uint8_t> record(ConfigRecordSize, 0);
    record[c.byte] = c.value;
    const auto bytes = File(record);
    Settings s;
    EXPECT_TRUE(DecodeConfig(s, bytes.data(), bytes.size()).headerMatched) << c.what;
    EXPECT_TRUE(c.check(s)) << c.what;
  }
}

TEST(Config, MissingFileOrBadHeaderGivesTheDefaults) {
  TempDir dir;
  auto bad = File(std::vector<std::uint8_t>(ConfigRecordSize, 1));
  bad[28] = 0x1B;  // the last header byte differs
  WriteAll(dir / "bad.CFG", bad);
  struct Case {
    std::string path;
    bool found;
  };
  // The third path is the folder itself: it exists and so counts as found, but it yields no
  // header.
  for (const Case& c : {Case{dir / "missing.CFG", false}, Case{dir / "bad.CFG", true}, Case{dir.path(), true}}) {
    // Starting from Busy shows the difference: a field that reading resets drops to zero, one that
    // it leaves alone keeps its busy value.
    Settings s = Busy();
    const ConfigReadResult r = ReadConfig(s, c.path);
    EXPECT_EQ(r.fileFound, c.found) << c.path;
    EXPECT_FALSE(r.headerMatched) << c.path;
    EXPECT_FALSE(s.TimeFormatSeconds);
    EXPECT_EQ(s.ComPort, 0);
    EXPECT_FALSE(s.VexioActive);
    EXPECT_EQ(s.TimecodeInput, 0);
    EXPECT_EQ(s.TcTolerance, 0);
    EXPECT_EQ(s.ClockSource, 0);
    // These are not reset by reading; they keep their start-up values.
    EXPECT_EQ(s.VexioAddressIndex, 5);
    EXPECT_TRUE(s.Autoplay);
    EXPECT_EQ(s.Spare, 9);
  }
}

TEST(Config, AShortFileKeepsWhatItLacks) {
  // Header and the first four record bytes: seconds form, COM2; all else
  // as before reading.
  const auto bytes = File({0x01, 0xFF, 0xFF, 0x01});
  Settings s = Busy();
  EXPECT_TRUE(DecodeConfig(s, bytes.data(), bytes.size()).headerMatched);
  EXPECT_TRUE(s.TimeFormatSeconds);
  EXPECT_EQ(s.ComPort, 1);
  // Busy had set this, and the record ends before byte 5, so the false comes from the reset that
  // precedes the record bytes. The tolerance and the clock source, bytes 10 and 12, are zero for
  // the same reason, while the address index and autoplay are not reset.
  EXPECT_FALSE(s.VexioActive);
  EXPECT_EQ(s.TcTolerance, 0);
  EXPECT_EQ(s.ClockSource, 0);
  EXPECT_EQ(s.VexioAddressIndex, 5);
  EXPECT_TRUE(s.Autoplay);

  // A header with no record byte after it still counts as matched.
  const auto headerOnly = File({});
  Settings h;
  EXPECT_TRUE(DecodeConfig(h, headerOnly.data(), headerOnly.size()).headerMatched);
  EXPECT_EQ(h.ClockSource, 0);
}

TEST(Config, PortCodeOfTheLastHardware) {
  struct Case {
    int hardware;
    bool chosen;
    std::uint8_t code;
  };
  // The number wraps at 9 before the code is looked up: 15 counts as 6 and gives 5, and -1 gives
  // the same code as 8. With Vexio chosen, hardware 6 gives 3 instead of 5.
  const Case cases[] = {
      {0, false, 0},  {1, false, 0}, {2, false, 1},  {3, false, 2}, {4, false, 0},  // the card over COM
      {5, false, 6},  {6, false, 5}, {7, false, 7},  {8, false, 8}, {9, false, 0},  // mod 9
      {15, false, 5}, {6, true, 3},  {-1, false, 8},
  };
  for (const auto& c : cases) {
    Settings s;
    s.VexioChosen = c.chosen;
    EXPECT_EQ(PortCode(s, c.hardware), c.code) << c.hardware;
  }
}

TEST(Config, WriteThenRead) {
  TempDir dir;
  Settings s;
  s.TimeFormatSeconds = true;
  s.ComPort = 1;
  s.VexioChosen = false;
  s.VexioAddressIndex = 2;
  s.TimecodeInput = 1;
  s.TcTolerance = 10;
  s.Autoplay = true;
  s.ClockSource = 2;
  s.Spare = 0x42;
  const std::string path = dir / "new/folder/LUMORA.CFG";  // the folder is made
  std::string reason;
  ASSERT_TRUE(WriteConfig(s, 6, path, &reason)) << reason;
  // Hardware 6 without Vexio chosen puts 0x05 into byte 5, so reading the file back leaves
  // VexioActive false. The spare 0x42 passes through byte 8 unchanged.
  EXPECT_EQ(ReadAll(path), File({0x01, 0xFF, 0xFF, 0x01, 0x00, 0x05, 0x01, 0x02, 0x42, 0x01, 0x0A, 0x01, 0x02}));

  Settings back;
  EXPECT_TRUE(ReadConfig(back, path).headerMatched);
  EXPECT_TRUE(back.TimeFormatSeconds);
  EXPECT_EQ(back.ComPort, 1);
  EXPECT_FALSE(back.VexioActive);
  EXPECT_EQ(back.VexioAddressIndex, 2);
  EXPECT_EQ(back.Spare, 0x42);
  EXPECT_EQ(back.ClockSource, 2);

  s.VexioChosen = true;  // the card for the next start
  // The hardware is still 6, but the choice now writes port code 3, which the next read takes as
  // Vexio active.
  ASSERT_TRUE(WriteConfig(s, 6, path, &reason));
  EXPECT_TRUE(ReadConfig(back, path).headerMatched);
  EXPECT_TRUE(back.VexioActive);
}

TEST(Config, AFailedWriteSaysWhyAndKeepsTheOldFile) {
  TempDir dir;
  WriteAll(dir / "file", {'x'});
  std::filesystem::create_directory(dir / "LUMORA.CFG");
  struct Case {
    std::string path;
    int err;
  };
  // The first path runs through a regular file, so its folder cannot be made; the second names an
  // existing folder where the file should go. The reason must be the system's own text for that
  // error.
  for (const Case& c : {Case{dir / "file/LUMORA.CFG", ENOTDIR}, Case{dir / "LUMORA.CFG", EISDIR}}) {
    std::string reason;
    EXPECT_FALSE(WriteConfig(Settings{}, 0, c.path, &reason)) << c.path;
    EXPECT_EQ(reason, std::strerror(c.err)) << c.path;
  }
  EXPECT_EQ(ReadAll(dir / "file"), (std::vector<std::uint8_t>{'x'}));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "LUMORA.CFG"));
}

// Sets or clears an environment variable for one scope.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied into a string at once, because the setenv below may invalidate the
    // pointer that getenv returned.
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvVar() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive this object, as the string literals in the
  // test below do.
  const char* name_;
  // Empty when the variable was not set before; the destructor then removes it instead of leaving
  // an empty value.
  std::optional<std::string> old_;
};

TEST(Config, HomeFolder) {
  struct Case {
    std::optional<std::string> lumora, xdg;
    const char* expected;
  };
  // LUMORA_HOME is used as it stands, XDG_CONFIG_HOME gets /lumora appended, and HOME comes last.
  // An empty value counts as unset.
  const Case cases[] = {
      {"/srv/lum", "/x", "/srv/lum"},
      {std::nullopt, "/x", "/x/lumora"},
      {"", "/x", "/x/lumora"},
      {std::nullopt, std::nullopt, "/home/u/.config/lumora"},
      {std::nullopt, "", "/home/u/.config/lumora"},
  };
  // HOME is fixed for the whole test, so the expected fallback does not depend on the user who
  // runs it.
  EnvVar home("HOME", "/home/u");
  for (const auto& c : cases) {
    EnvVar a("LUMORA_HOME", c.lumora);
    EnvVar b("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(LumoraHomeDir(), c.expected);
    EXPECT_EQ(ConfigFilePath(), std::string(c.expected) + "/LUMORA.CFG");
  }
}

}  // namespace
}  // namespace lumora
