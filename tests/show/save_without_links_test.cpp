// Saving over a show where the file system has no hard links, as FAT on a
// USB stick: the old show is copied to its backup name instead of linked.
// Once through the link call that such a file system answers with, once on
// a real FAT file system, mounted by the kernel or through FUSE, where this
// machine can mount one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "base/durable_file.h"
#include "show/show_file.h"
#include "tests/show/temp_dir.h"
#include "tests/support/child_process.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::Fill;
using testing::Names;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
  return out;
}

fs::perms ModeOf(const std::string& path) { return fs::status(path).permissions(); }

// The link call a file system without hard links gives: it fails with
// linkErrno, and each call is counted.
std::atomic<int> linkErrno{EPERM};
std::atomic<int> linkCalls{0};
int RefusingLink(const char*, const char*) {
  ++linkCalls;
  errno = linkErrno.load();
  return -1;
}

// Sets the refusing link call for one test and puts link(2) back after it.
class WithoutHardLinks {
 public:
  explicit WithoutHardLinks(int err) {
    linkErrno = err;
    linkCalls = 0;
    previous_ = SetHardLinkCall(&RefusingLink);
  }
  ~WithoutHardLinks() { SetHardLinkCall(previous_); }
  WithoutHardLinks(const WithoutHardLinks&) = delete;
  WithoutHardLinks& operator=(const WithoutHardLinks&) = delete;

 private:
  HardLinkCall previous_ = nullptr;
};

TEST(SaveWithoutHardLinks, TheOldShowIsCopiedToTheBackupWithItsMode) {
  // The answers of file systems and shares that have no hard links (FAT
  // says EPERM), each with modes a show may have.
  const int errors[] = {EPERM, EXDEV, ENOTSUP, EMLINK};
  const fs::perms modes[] = {fs::perms(0640), fs::perms(0600), fs::perms(0664)};
  // Larger than one round of the copy, so that the copy runs several.
  const std::vector<std::uint8_t> older = Pattern(1000, 1);
  const std::vector<std::uint8_t> old = Pattern(140'001, 2);
  const std::vector<std::uint8_t> fresh = Pattern(5000, 3);
  for (int err : errors) {
    for (fs::perms mode : modes) {
      SCOPED_TRACE(std::string(std::strerror(err)) + ", mode " + std::to_string(static_cast<unsigned>(mode)));
      TempDir dir;
      WriteAll(dir / "A.BAK", older);
      WriteAll(dir / "A.LMR", old);
      fs::permissions(dir / "A.LMR", mode);
      WithoutHardLinks no_links(err);
      // Where a kill could come, the show's name holds a whole show.
      testing::RotationCheck check{dir / "A.LMR", dir / "A.BAK", older, old, fresh};
      std::string reason;
      ASSERT_TRUE(ReplaceFileDurably(dir / "A.LMR", fresh, dir / "A.BAK", &reason, [&] { check(); })) << reason;
      EXPECT_GE(linkCalls.load(), 1) << "the save never tried a hard link";
      EXPECT_EQ(ReadAll(dir / "A.LMR"), fresh);
      EXPECT_EQ(ReadAll(dir / "A.BAK"), old);
      EXPECT_EQ(ModeOf(dir / "A.LMR"), mode);
      EXPECT_EQ(ModeOf(dir / "A.BAK"), mode);
      EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"A.BAK", "A.LMR"}));
    }
  }
}

TEST(SaveWithoutHardLinks, ALinkRefusedForAnotherReasonStopsTheSave) {
  // Not a file system without links but a real failure: no copy is tried
  // and the save is refused with the system's reason.
  for (int err : {EIO, EACCES, ENOSPC}) {
    SCOPED_TRACE(std::strerror(err));
    TempDir dir;
    WriteAll(dir / "A.BAK", {'o', 'l', 'd', 'e', 'r'});
    WriteAll(dir / "A.LMR", {'o', 'l', 'd'});
    WithoutHardLinks no_links(err);
    std::string reason;
    EXPECT_FALSE(ReplaceFileDurably(dir / "A.LMR", {'n', 'e', 'w'}, dir / "A.BAK", &reason));
    EXPECT_EQ(reason, std::strerror(err));
    EXPECT_EQ(ReadAll(dir / "A.LMR"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(ReadAll(dir / "A.BAK"), (std::vector<std::uint8_t>{'o', 'l', 'd', 'e', 'r'}));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"A.BAK", "A.LMR"}));
  }
}

// Files of this process may grow to limit bytes only; a write past it
// fails with EFBIG (its signal ignored) as on a full stick.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &savedAction_);
    rlimit lower = saved_;
    lower.rlim_cur = limit;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::sigaction(SIGXFSZ, &savedAction_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  struct sigaction savedAction_ {};
  bool ok_ = false;
};

TEST(SaveWithoutHardLinks, ACopyThatFailsHalfWayLeavesTheOldShowAndNoTemporaries) {
  // The new show fits, the copy of the larger old one breaks off after
  // some of its bytes.
  const std::vector<std::uint8_t> older = Pattern(700, 4);
  const std::vector<std::uint8_t> old = Pattern(200'000, 5);
  const std::vector<std::uint8_t> fresh = Pattern(2000, 6);
  TempDir dir;
  WriteAll(dir / "A.BAK", older);
  WriteAll(dir / "A.LMR", old);
  WithoutHardLinks no_links(EPERM);
  std::string reason;
  bool saved = true;
  {
    FileSizeLimit limit(100'000);
    ASSERT_TRUE(limit.ok());
    saved = ReplaceFileDurably(dir / "A.LMR", fresh, dir / "A.BAK", &reason);
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(reason, std::strerror(EFBIG));
  EXPECT_EQ(linkCalls.load(), 1);
  EXPECT_EQ(ReadAll(dir / "A.LMR"), old);
  EXPECT_EQ(ReadAll(dir / "A.BAK"), older);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"A.BAK", "A.LMR"}));

  // The same through the save the user makes: an error with the reason,
  // the show still modified.
  CueTable table;
  ShowDocument doc;
  for (int i = 0; i < 3; ++i) {
    table[i] = BlankCue();
    table[i].Type = 2;
    table[i].Time = 10 * (i + 1);
  }
  table[3] = BlankCue();
  table.SetCueCount(3);
  table.SetModified(true);
  std::string failure;
  {
    FileSizeLimit limit(100'000);
    ASSERT_TRUE(limit.ok());
    saved = SaveShow(
        doc, table, dir / "A.LMR", false, [](const std::string&) { return true; }, &failure);
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(failure, std::strerror(EFBIG));
  EXPECT_TRUE(table.Modified());
  EXPECT_EQ(ReadAll(dir / "A.LMR"), old);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"A.BAK", "A.LMR"}));
}

// --- A real FAT file system ----------------------------------------------

// Runs a program with its arguments (no shell) and waits at most limit;
// one still running then is killed. Its output goes to the file output
// (or nowhere). True when it ended with status 0.
bool Run(const std::vector<std::string>& args, const std::string& output = "/dev/null",
         std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  test::ChildProcess child;
  if (!child.Start(args[0], std::vector<std::string>(args.begin() + 1, args.end()), {}, output, output)) return false;
  return child.Wait(static_cast<int>(limit.count())) == 0;
}

constexpr long MsdosSuperMagic = 0x4d44;  // the kernel's own FAT
constexpr long FuseSuperMagic = 0x65735546;

long FileSystemType(const std::string& path) {
  struct statfs s {};
  return ::statfs(path.c_str(), &s) == 0 ? static_cast<long>(s.f_type) : 0;
}

// How the FAT image is mounted: by the kernel through a loop device, as a
// USB stick is, or through FUSE (fusefat) where the kernel has no FAT.
enum class FatMount { Loop, Fuse };

// How test listings name the way.
void PrintTo(FatMount how, std::ostream* out) { *out << (how == FatMount::Loop ? "loop mount" : "FUSE"); }

// A small FAT image made with mkfs.vfat and mounted in a temporary folder
// the given way. Unmounted and removed when the test ends; when it cannot
// be mounted, why() says what is missing.
class FatStick {
 public:
  explicit FatStick(FatMount how) {
    image_ = dir_ / "stick.img";
    mount_ = dir_ / "stick";
    const std::string log = dir_ / "mount.log";
    fs::create_directory(mount_);
    { std::ofstream out(image_, std::ios::binary); }
    fs::resize_file(image_, 8 * 1024 * 1024);
    const std::string mkfs = Find("mkfs.vfat");
    if (mkfs.empty()) {
      why_ = "mkfs.vfat (dosfstools) is not installed";
      return;
    }
    if (!Run({mkfs, image_})) {
      why_ = "mkfs.vfat failed";
      return;
    }
    if (how == FatMount::Loop) {
      if (::geteuid() != 0) {
        why_ = "a loop mount needs root";
        return;
      }
      if (!Run({"mount", "-t", "vfat", "-o", "loop", image_, mount_}, log)) {
        why_ = "the kernel cannot mount vfat here: " + FirstLine(log);
        return;
      }
      how_ = How::Loop;
      if (FileSystemType(mount_) != MsdosSuperMagic) {
        Unmount();
        why_ = "the loop mount is no vfat file system";
      }
      return;
    }
    if (Find("fusefat").empty() || ::access("/dev/fuse", R_OK | W_OK) != 0) {
      why_ = "fusefat or /dev/fuse is missing";
      return;
    }
    if (!Run({"fusefat", "-o", "rw+", image_, mount_}, log)) {
      why_ = "fusefat could not mount the image: " + FirstLine(log);
      return;
    }
    how_ = How::Fuse;
    if (FileSystemType(mount_) != FuseSuperMagic) {
      Unmount();
      why_ = "the fusefat mount is no FUSE file system";
    }
  }
  ~FatStick() { Unmount(); }
  FatStick(const FatStick&) = delete;
  FatStick& operator=(const FatStick&) = delete;

  bool mounted() const { return how_ != How::None; }
  const std::string& why() const { return why_; }
  std::string operator/(const std::string& name) const { return mount_ + "/" + name; }
  const std::string& path() const { return mount_; }

 private:
  enum class How { None, Loop, Fuse };

  static std::string Find(const std::string& program) {
    std::string path = "/usr/sbin:/sbin:/usr/bin:/bin";
    if (const char* p = std::getenv("PATH")) path = std::string(p) + ":" + path;
    std::size_t start = 0;
    while (start <= path.size()) {
      const std::size_t end = std::min(path.find(':', start), path.size());
      const std::string candidate = path.substr(start, end - start) + "/" + program;
      if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
    return {};
  }

  static std::string FirstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line.empty() ? "no message" : line;
  }

  void Unmount() {
    if (how_ == How::Fuse) {
      if (!Run({"fusermount", "-u", mount_})) Run({"umount", "-l", mount_});
    } else if (how_ == How::Loop) {
      if (!Run({"umount", mount_})) Run({"umount", "-l", mount_});
    }
    how_ = How::None;
  }

  TempDir dir_;
  std::string image_, mount_, why_;
  How how_ = How::None;
};

class SaveOnFat : public ::testing::TestWithParam<FatMount> {};

TEST_P(SaveOnFat, ASaveOverAShowKeepsTheOldOneAsBakAndTheNameAlwaysHoldsAShow) {
  FatStick stick(GetParam());
  if (!stick.mounted()) GTEST_SKIP() << "no FAT file system mounted: " << stick.why();
  // What makes this file system one without hard links.
  WriteAll(stick / "PROBE", {'p'});
  EXPECT_NE(::link((stick / "PROBE").c_str(), (stick / "PROBE2").c_str()), 0);
  fs::remove(stick / "PROBE");

  CueTable table;
  ShowDocument doc;
  const auto always = [](const std::string&) { return true; };
  std::string failure;
  Fill(table, 1);
  ASSERT_TRUE(SaveShow(doc, table, stick / "A.LMR", false, always, &failure)) << failure;
  const auto first = ReadAll(stick / "A.LMR");
  Fill(table, 2);
  ASSERT_TRUE(SaveShow(doc, table, stick / "A.LMR", false, always, &failure)) << failure;
  const auto second = ReadAll(stick / "A.LMR");
  ASSERT_NE(first, second);
  EXPECT_EQ(ReadAll(stick / "A.BAK"), first);

  // Once more, looked at after every step of the rotation.
  const std::vector<std::uint8_t> third = Pattern(ShowHeaderSize + 5 * CueRecordSize, 9);
  testing::RotationCheck check{stick / "A.LMR", stick / "A.BAK", first, second, third};
  ASSERT_TRUE(ReplaceFileDurably(stick / "A.LMR", third, stick / "A.BAK", &failure, [&] { check(); })) << failure;
  EXPECT_GE(check.steps, 4);
  EXPECT_EQ(ReadAll(stick / "A.LMR"), third);
  EXPECT_EQ(ReadAll(stick / "A.BAK"), second);
  EXPECT_EQ(Names(stick.path()), (std::vector<std::string>{"A.BAK", "A.LMR"}));
}

INSTANTIATE_TEST_SUITE_P(Mounts, SaveOnFat, ::testing::Values(FatMount::Loop, FatMount::Fuse),
                         [](const ::testing::TestParamInfo<FatMount>& mount) {
                           return mount.param == FatMount::Loop ? std::string("LoopMount") : std::string("Fuse");
                         });

}  // namespace
}  // namespace lumora
