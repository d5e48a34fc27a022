// The port-I/O layer: reading lumora.ini, choosing a backend, the messages.
#include "platform/portio.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "devices/simulated_vexio_card.h"
#include "platform/plain_ini.h"
#include "shell/transport_selection.h"  // PortIoErrorText
#include "tests/platform/card_client.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

TEST(PlainIni, ReadsValuesAsQSettingsWritesThem) {
  // The first line stands before any header and is looked up under General. The input mixes both
  // line endings, spaces around the equals sign, comments with either sign, and a line without an
  // equals sign, which must not disturb the keys around it.
  const PlainIni ini = PlainIni::Parse(
      "top=1\r\n"
      "; a comment\n"
      "[VEXIO]\r\n"
      "Backend = simulated \r\n"
      "# another\n"
      "Controller=\"/dev/pts/7 \\\"x\\\"\"\n"
      "backend=hardware\n"
      "CardNumber=5\n"
      "CardNumber=6\n"
      "no equals sign\n"
      "[Ports]\n"
      "COM1=/dev/ttyUSB0\n"
      "[Wave]\n"
      "Output=alsa:hw:1,0    ; the raw device\n"
      "Quoted=\"file:/a;b, c.wav\" ; a comment\n");
  struct Case {
    const char* section;
    const char* key;
    // An empty optional means the key must be absent from that section, which is not the same as
    // being present with an empty value. The vexio row shows that section names are case-sensitive
    // too.
    std::optional<std::string> value;
  } cases[] = {
      {"General", "top", "1"},
      {"VEXIO", "Backend", "simulated"},
      {"VEXIO", "backend", "hardware"},  // keys are case-sensitive
      {"vexio", "Backend", std::nullopt},
      {"VEXIO", "Controller", "/dev/pts/7 \"x\""},
      {"VEXIO", "CardNumber", "6"},  // the last one wins
      {"Ports", "COM1", "/dev/ttyUSB0"},
      {"Ports", "Backend", std::nullopt},
      {"VEXIO", "COM1", std::nullopt},
      {"Wave", "Output", "alsa:hw:1,0"},  // a ';' outside quotes starts a comment
      {"Wave", "Quoted", "file:/a;b, c.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(ini.Value(c.section, c.key), c.value);
  }
  // A file that cannot be found gives an empty optional instead of an ini without keys, so a
  // caller can tell the two apart.
  EXPECT_FALSE(PlainIni::Load("/nonexistent/lumora.ini").has_value());
}

// One section written anew: the rest of the file stays as the user left
// it, and every value reads back as it was written, however it looks.
TEST(PlainIni, ReplacesOneSectionAndKeepsTheRest) {
  // The section to replace sits between two others, and the last line has no line end, so the text
  // on both sides of the cut is put to the test.
  const std::string before =
      "; the user's own note\n"
      "[Ports]\n"
      "COM1=/dev/ttyUSB0   ; the adapter\n"
      "[RecentShows]\n"
      "Show1=/old/one.LMR\n"
      "Show2=/old/two.LMR\n"
      "\n"
      "[MainForm]\n"
      "PlaceShowCmd=1";
  // Each value would be damaged if written bare: a semicolon starts a comment, outer spaces are
  // trimmed, and quotes and backslashes need escaping. The last one holds UTF-8 bytes; its literal
  // is split because the e after \x9F would otherwise be read as another hex digit.
  const std::vector<PlainIni::Setting> values = {
      {"Show1", "/shows/a;b, c=d.LMR"},
      {"Show2", " leading and trailing "},
      {"Show3", "/shows/\"quoted\" \\ back.LMR"},
      {"Show4", "/shows/Gr\xC3\xBC\xC3\x9F" "e.LMR"},
  };
  const std::string after = PlainIni::ReplaceSection(before, "RecentShows", values);
  // Searched in the raw text because parsing could hide a leftover: the last entry of a key wins,
  // so an old Show1 above the new one would go unnoticed.
  EXPECT_EQ(after.find("/old/"), std::string::npos) << after;
  // With start position 0, rfind can only match at the very beginning, so this is a prefix test.
  // It compares the text itself, including the user's comment and the spaces before it, which
  // parsed values would not show.
  EXPECT_EQ(after.rfind("; the user's own note\n[Ports]\nCOM1=/dev/ttyUSB0   ; the adapter\n", 0), 0u) << after;
  const PlainIni ini = PlainIni::Parse(after);
  for (const PlainIni::Setting& v : values) EXPECT_EQ(ini.Value("RecentShows", v.key), v.value) << after;
  EXPECT_EQ(ini.Value("Ports", "COM1"), "/dev/ttyUSB0");
  EXPECT_EQ(ini.Value("MainForm", "PlaceShowCmd"), "1");

  // A section not there yet is added; an empty list leaves its header only.
  const std::string added =
      PlainIni::ReplaceSection("[Ports]\nCOM1=/dev/ttyS0\n", "RecentShows", {{"Show1", "/x.LMR"}});
  EXPECT_EQ(added, "[Ports]\nCOM1=/dev/ttyS0\n\n[RecentShows]\nShow1=/x.LMR\n");
  // The blank line that was put before the added section stays when the section is emptied. The
  // next check shows that no such blank line is put at the top of an empty text.
  EXPECT_EQ(PlainIni::ReplaceSection(added, "RecentShows", {}), "[Ports]\nCOM1=/dev/ttyS0\n\n[RecentShows]\n");
  EXPECT_EQ(PlainIni::ReplaceSection("", "RecentShows", {{"Show1", "/x.LMR"}}), "[RecentShows]\nShow1=/x.LMR\n");
}

// Each test gets its own LUMORA_HOME.
class PortIoSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep tests that run at the same time, in one build
    // or several, out of each other's folder.
    dir_ = fs::temp_directory_path() / ("portio-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    setenv("LUMORA_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("LUMORA_HOME");
    fs::remove_all(dir_);
  }
  // The stream is a temporary, so it is closed and its text flushed at the end of the statement,
  // before the next read of the file. Opening it empties the file first, so every call replaces
  // the earlier settings.
  void WriteIni(const std::string& text) { std::ofstream(dir_ / "lumora.ini") << text; }
  fs::path dir_;
};

// Takes the variables away one by one to show their order: LUMORA_HOME is used as it is,
// XDG_CONFIG_HOME gets /lumora appended, and HOME gets /.config/lumora.
TEST_F(PortIoSettingsTest, ConfigDirFollowsTheEnvironment) {
  EXPECT_EQ(PortIoConfigDir(), dir_.string());
  unsetenv("LUMORA_HOME");
  setenv("XDG_CONFIG_HOME", "/xdg", 1);
  EXPECT_EQ(PortIoConfigDir(), "/xdg/lumora");
  unsetenv("XDG_CONFIG_HOME");
  // getenv gives null when HOME is not set, and a std::string must not be built from null, so the
  // expected path then starts with an empty prefix.
  const char* home = std::getenv("HOME");
  EXPECT_EQ(PortIoConfigDir(), std::string(home != nullptr ? home : "") + "/.config/lumora");
}

TEST_F(PortIoSettingsTest, DefaultsWithoutAFile) {
  // Starts with a value other than the expected one, so the check passes only if the call writes
  // None itself.
  PortIoError error = PortIoError::BadSetting;
  const PortIoSettings s = ReadPortIoSettings(&error);
  EXPECT_EQ(error, PortIoError::None);
  EXPECT_EQ(s.backend, PortIoBackend::None);
  EXPECT_EQ(s.card.address, 0x370);
  EXPECT_EQ(s.card.controller, "");
}

// A bad address or number keeps the chosen backend, falls back to the default 0x370 or 1000 and
// reports BadSetting; an unknown backend becomes None. Numbers may be hexadecimal or decimal: 0x2A
// is 42 and 800 is 0x320. 70000 is refused because it exceeds 65535, the most 16 bits hold. The
// backend's name may be in any case, but a section called vexio is ignored without an error.
TEST_F(PortIoSettingsTest, ReadsTheVexioSection) {
  struct Case {
    const char* ini;
    PortIoBackend backend;
    std::uint16_t address;
    std::uint16_t number;
    PortIoError error;
  } cases[] = {
      {"[VEXIO]\nBackend=none\n", PortIoBackend::None, 0x370, 1000, PortIoError::None},
      {"[VEXIO]\nBackend=hardware\n", PortIoBackend::Hardware, 0x370, 1000, PortIoError::None},
      {"[VEXIO]\nBackend=Simulated\nAddress=0x320\nCardNumber=0x2A\n", PortIoBackend::Simulated, 0x320, 42,
       PortIoError::None},
      {"[VEXIO]\nBackend=simulated\nAddress=800\nCardNumber=65535\n", PortIoBackend::Simulated, 0x320, 65535,
       PortIoError::None},
      {"[VEXIO]\nBackend=isa\n", PortIoBackend::None, 0x370, 1000, PortIoError::UnknownBackend},
      {"[VEXIO]\nBackend=simulated\nAddress=0x380\n", PortIoBackend::Simulated, 0x370, 1000, PortIoError::BadSetting},
      {"[VEXIO]\nBackend=simulated\nAddress=0x305\n", PortIoBackend::Simulated, 0x370, 1000, PortIoError::BadSetting},
      {"[VEXIO]\nBackend=simulated\nCardNumber=70000\n", PortIoBackend::Simulated, 0x370, 1000,
       PortIoError::BadSetting},
      {"[VEXIO]\nBackend=simulated\nCardNumber=-3\n", PortIoBackend::Simulated, 0x370, 1000, PortIoError::BadSetting},
      {"[vexio]\nBackend=hardware\n", PortIoBackend::None, 0x370, 1000, PortIoError::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    WriteIni(c.ini);
    PortIoError error = PortIoError::None;
    const PortIoSettings s = ReadPortIoSettings(&error);
    EXPECT_EQ(s.backend, c.backend);
    EXPECT_EQ(s.card.address, c.address);
    EXPECT_EQ(s.card.cardNumber, c.number);
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(PortIoSettingsTest, TheFirstAccessSelectsFromTheFileOnce) {
  // This test runs in a process of its own (one per test case), so the
  // bus is not selected yet.
  UseSimulatedVexioCard();
  WriteIni("[VEXIO]\nBackend=simulated\nAddress=0x310\nCardNumber=777\n");
  // The number travels low byte first: 777 arrives as 9 and 3, and 9 + 256 * 3 = 777.
  // ReadCardNumber gives 1 when nothing answers, so this value can only come from a card set up
  // from the file.
  EXPECT_EQ(test::ReadCardNumber(ProcessPortBus(), 0x310), 777);
  EXPECT_EQ(EnsurePortIo().backend, PortIoBackend::Simulated);
  // The file now asks for another backend, but the selection has been made and EnsurePortIo must
  // not read it again.
  WriteIni("[VEXIO]\nBackend=none\n");
  EXPECT_EQ(EnsurePortIo().backend, PortIoBackend::Simulated);

  // A selection by call replaces it.
  EXPECT_TRUE(SelectPortIo(PortIoSettings{}).ok());
  EXPECT_EQ(PortIn(0x311), 0xFF);
  EXPECT_EQ(EnsurePortIo().backend, PortIoBackend::None);
}

// A program that does not plug in the card model gets the empty bus, and
// says why.
TEST_F(PortIoSettingsTest, SimulatedWithoutTheCardModelLeavesTheBusEmpty) {
  WriteIni("[VEXIO]\nBackend=simulated\n");
  const PortIoStatus status = EnsurePortIo();
  EXPECT_EQ(status.backend, PortIoBackend::None);
  EXPECT_EQ(status.error, PortIoError::SimulatedCardMissing);
  EXPECT_EQ(PortIn(0x371), 0xFF);
  EXPECT_NE(PortIoErrorText(status, UiLanguage::English).find("Backend=simulated"), std::string::npos);
}

// A backend learns that it was replaced exactly once, and the status of the
// factory is what the selection reports.
struct CountingBus final : PortBus {
  // Static because the bus is handed over in a unique_ptr and the test keeps no pointer to it; the
  // count has to be readable after the object has been replaced.
  static inline int retired = 0;
  // Differs from the 0xFF an empty bus gives, so a read tells which of the two is in place.
  std::uint8_t In(std::uint16_t) override { return 0x5A; }
  void Out(std::uint16_t, std::uint8_t) override {}
  void Retire() override { ++retired; }
};

TEST(PortIoSelection, AReplacedBackendIsRetiredOnce) {
  // The factory hands over a working bus and reports an error at the same time. The selection must
  // keep the bus and pass the error on, not treat it as a failure to select.
  SetSimulatedCardFactory([](const SimulatedCardSettings&, PortIoStatus& status) -> std::unique_ptr<PortBus> {
    status.backend = PortIoBackend::Simulated;
    status.error = PortIoError::ControllerUnavailable;
    status.detail = "no pty";
    return std::make_unique<CountingBus>();
  });
  PortIoSettings simulated;
  simulated.backend = PortIoBackend::Simulated;
  const PortIoStatus status = SelectPortIo(simulated);
  EXPECT_EQ(status.backend, PortIoBackend::Simulated);
  EXPECT_EQ(status.error, PortIoError::ControllerUnavailable);
  EXPECT_EQ(PortIn(0x371), 0x5A);
  EXPECT_EQ(CountingBus::retired, 0);
  EXPECT_TRUE(SelectPortIo(PortIoSettings{}).ok());
  EXPECT_EQ(CountingBus::retired, 1);
  EXPECT_EQ(PortIn(0x371), 0xFF);
  // Selecting the empty bus once more must not retire the old backend a second time.
  EXPECT_TRUE(SelectPortIo(PortIoSettings{}).ok());
  EXPECT_EQ(CountingBus::retired, 1);
  // The factory is set for the whole process, so it is taken out again before another test can
  // meet it.
  SetSimulatedCardFactory(nullptr);
}

TEST_F(PortIoSettingsTest, AnUnknownBackendLeavesTheBusEmptyWithAMessage) {
  WriteIni("[VEXIO]\nBackend=isa\n");
  const PortIoStatus status = EnsurePortIo();
  EXPECT_EQ(status.backend, PortIoBackend::None);
  EXPECT_EQ(status.error, PortIoError::UnknownBackend);
  EXPECT_EQ(PortIoErrorText(status, UiLanguage::English),
            "lumora.ini: [VEXIO] Backend=isa is not known.\rUse none, hardware or simulated.");
  for (std::uint16_t port : {0x300, 0x301, 0x370, 0x371}) EXPECT_EQ(PortIn(port), 0xFF);
}

// The three texts are compared in pairs, so a language that merely repeats another one's message
// fails.
TEST(PortIoMessages, ExistInAllThreeLanguages) {
  const PortIoError errors[] = {PortIoError::UnknownBackend,      PortIoError::BadSetting,
                                PortIoError::HardwareUnsupported, PortIoError::HardwareNotPermitted,
                                PortIoError::HardwareUnavailable, PortIoError::ControllerUnavailable,
                                PortIoError::SimulatedCardMissing};
  for (PortIoError e : errors) {
    PortIoStatus s;
    s.error = e;
    s.detail = "DETAIL";
    const std::string de = PortIoErrorText(s, UiLanguage::German);
    const std::string en = PortIoErrorText(s, UiLanguage::English);
    const std::string nl = PortIoErrorText(s, UiLanguage::Dutch);
    EXPECT_NE(de, en);
    EXPECT_NE(nl, en);
    EXPECT_NE(de, nl);
    // These two messages need not quote the detail; the others must carry it in every language.
    if (e != PortIoError::HardwareUnsupported && e != PortIoError::SimulatedCardMissing) {
      for (const std::string& t : {de, en, nl}) EXPECT_NE(t.find("DETAIL"), std::string::npos) << t;
    }
  }
  EXPECT_EQ(PortIoErrorText(PortIoStatus{}, UiLanguage::German), "");
}

// The hardware bus needs CAP_SYS_RAWIO; without it the bus stays empty and
// the status says why. Run with the privilege dropped for the test.
class WithoutRawIo {
 public:
  // Clears the privilege in the effective set only. It stays in the permitted set, which is what
  // allows the destructor to raise it again. If either system call fails, dropped_ stays false and
  // nothing is restored.
  WithoutRawIo() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    // Version 3 of the interface spreads the capabilities over two 32-bit words. CAP_SYS_RAWIO is
    // 17, so 17 / 32 picks word 0 and 17 % 32 picks bit 17.
    __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
    dropped[CAP_SYS_RAWIO / 32].effective &= ~(1u << (CAP_SYS_RAWIO % 32));
    dropped_ = syscall(SYS_capset, &header_, dropped) == 0;
  }
  ~WithoutRawIo() {
    if (dropped_) syscall(SYS_capset, &header_, saved_);
  }
  bool dropped() const { return dropped_; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool dropped_ = false;
};

TEST(PortIoHardware, NotPermittedLeavesAnEmptyBusAndSaysWhy) {
#if defined(__x86_64__) || defined(__i386__)
  // A kernel without port access refuses everyone with ENOSYS: then there
  // is no privilege to miss (the next test covers that refusal).
  if (ioperm(VexioLowestBase, 2, 0) != 0 && errno == ENOSYS) {
    GTEST_SKIP() << "this kernel has no port access (ioperm: ENOSYS)";
  }
  WithoutRawIo guard;
  // A failed drop matters only for root, who could then still open the ports. Any other user goes
  // on and expects the refusal.
  if (!guard.dropped() && geteuid() == 0) GTEST_SKIP() << "cannot drop CAP_SYS_RAWIO here";
  PortIoSettings settings;
  settings.backend = PortIoBackend::Hardware;
  const PortIoStatus status = SelectPortIo(settings);
  EXPECT_EQ(status.error, PortIoError::HardwareNotPermitted);
  EXPECT_EQ(status.backend, PortIoBackend::None);
  EXPECT_FALSE(status.detail.empty());
  EXPECT_EQ(PortIn(0x371), 0xFF);
  const std::string en = PortIoErrorText(status, UiLanguage::English);
  EXPECT_NE(en.find("CAP_SYS_RAWIO"), std::string::npos) << en;
#else
  PortIoSettings settings;
  settings.backend = PortIoBackend::Hardware;
  EXPECT_EQ(SelectPortIo(settings).error, PortIoError::HardwareUnsupported);
#endif
}

#if defined(__x86_64__) || defined(__i386__)
// Makes ioperm fail with err in this process from now on, as a kernel
// without port access (ENOSYS) or a container's filter does.
bool RefuseIoperm(int err) {
  // Loads the number of the system call and compares it with ioperm. On a match the jump skips
  // nothing and the call returns err; otherwise it skips one instruction and the call is allowed.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ioperm, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(err) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  // The order matters: without privileges the kernel accepts a filter only after the process has
  // given up gaining new ones. If the first call fails, the second is not tried.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
#endif

TEST(PortIoHardware, AnotherRefusalThanPrivilegeGivesTheSystemsReason) {
#if defined(__x86_64__) || defined(__i386__)
  struct Case {
    int err;
    PortIoError error;
    bool blamesPrivilege;
  };
  // Only EPERM counts as a missing privilege. The other errors must come back as
  // HardwareUnavailable with the system's own reason, and must not send the user looking for a
  // capability.
  const Case cases[] = {
      {ENOSYS, PortIoError::HardwareUnavailable, false},
      {EINVAL, PortIoError::HardwareUnavailable, false},
      {EPERM, PortIoError::HardwareNotPermitted, true},
  };
  for (const Case& c : cases) {
    // The filter cannot be taken off again, so each case runs in a child.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit, so it neither runs the test framework's exit code nor
    // flushes output buffers copied from the parent. Status 3 means the filter could not be set, 4
    // that the result could not be written.
    if (pid == 0) {
      close(pipeFds[0]);
      if (!RefuseIoperm(c.err)) _exit(3);
      PortIoSettings settings;
      settings.backend = PortIoBackend::Hardware;
      const PortIoStatus status = SelectPortIo(settings);
      // Only bytes can cross the pipe, so the outcome is packed as error, backend, detail and
      // message with bars between them.
      const std::string text = std::to_string(static_cast<int>(status.error)) + "|" +
                               std::to_string(static_cast<int>(status.backend)) + "|" + status.detail + "|" +
                               PortIoErrorText(status, UiLanguage::English);
      if (write(pipeFds[1], text.data(), text.size()) < 0) _exit(4);
      _exit(0);
    }
    // The parent has to close its own writing end, or the read loop below would never see the end
    // of the data after the child is gone.
    close(pipeFds[1]);
    std::string got;
    char buf[512];
    // The pipe is emptied before waitpid, so a child blocked on a full pipe could not keep the
    // parent waiting forever.
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no seccomp filter can be set here";
    ASSERT_EQ(WEXITSTATUS(status), 0) << got;
    const std::string expectedHead = std::to_string(static_cast<int>(c.error)) + "|" +
                                     std::to_string(static_cast<int>(PortIoBackend::None)) + "|" +
                                     std::strerror(c.err) + "|";
    EXPECT_EQ(got.substr(0, expectedHead.size()), expectedHead) << c.err;
    // The search starts behind the head, which already holds the reason as the detail, so the
    // reason must appear again in the message meant for the user.
    EXPECT_NE(got.find(std::strerror(c.err), expectedHead.size()), std::string::npos) << got;
    // Compares two truth values, so it fails both when the capability is missing from the EPERM
    // message and when another message names it.
    EXPECT_EQ(got.find("CAP_SYS_RAWIO") != std::string::npos, c.blamesPrivilege) << got;
  }
#else
  GTEST_SKIP() << "port access exists only on x86";
#endif
}

}  // namespace
}  // namespace lumora
