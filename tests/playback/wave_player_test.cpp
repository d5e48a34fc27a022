/*
 * Follows a wave file to its output: WaveFile opens it and reports the format, WavePlayer reads it
 * buffer by buffer, passes each buffer to the fill handler and queues it on a WaveOutput. The
 * outputs written here stand in for a sound server or probe one habit of the player, while the
 * file output runs for real and its result is read back from disk. A play test opens the file,
 * sets the position if need be and calls Start; posted refills or RunToEnd then carry play to the
 * end. The fixture collects posted work, the other players run it at once.
 */
#include "playback/wave_player.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/wave_byte_queue.h"
#include "playback/wave_texts.h"
#include "tests/playback/wave_fixture.h"

namespace lumora {
namespace {

using testing::NoiseSamples;
using testing::ReadSound;
using testing::TempDir;
using testing::WriteSound;

// Open and Playable are separate questions: libsndfile reads all these files, so Open succeeds for
// each, and only Playable turns the wrong ones down. Each refused row differs from the playable
// ones in rate, channels or sample type, and the refusal must name what was found.
TEST(WaveFormat, OnlySixteenBitStereoAt44100IsPlayableWhateverTheContainer) {
  struct Case {
    const char* name;
    int format, channels, rate;
    bool playable;
    const char* english;  // how the refusal names it
  };
  const std::vector<Case> cases = {
      {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, true, nullptr},
      {"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 44100, true, nullptr},
      {"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, true, nullptr},
      {"b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, false, "16-bit PCM, stereo, 48000 Hz"},
      {"c.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, false, "16-bit PCM, mono, 44100 Hz"},
      {"d.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, false, "24-bit PCM, stereo, 44100 Hz"},
      {"e.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 22050, false, "8-bit PCM, mono, 22050 Hz"},
      {"f.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, false, "32-bit floating point, stereo, 44100 Hz"},
      {"g.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 44100, false, "16-bit PCM, 6 channels, 44100 Hz"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    ASSERT_TRUE(WriteSound(path, std::vector<short>(c.channels * 100, 1000), c.channels, c.rate, c.format)) << c.name;
    WaveFile f;
    std::string reason;
    ASSERT_TRUE(f.Open(path, reason)) << c.name << ": " << reason;
    EXPECT_EQ(f.Format().Playable(), c.playable) << c.name;
    if (!c.playable) {
      EXPECT_EQ(WaveFormatRefusedText(UiLanguage::English, c.name, f.Format()),
                std::string("The file ") + c.name + " is " + c.english +
                    ". Lumora plays only 16-bit PCM, stereo, 44100 Hz; the file is not used.");
    }
  }
}

// The format is filled in by hand, so no file is needed. 24-bit, mono and 48000 Hz are all wrong
// at once, and all three must be named.
TEST(WaveFormat, TheRefusalSpeaksTheUsersLanguage) {
  WaveFileFormat f;
  f.Subtype = SF_FORMAT_PCM_24;
  f.Channels = 1;
  f.Rate = 48000;
  EXPECT_EQ(WaveFormatRefusedText(UiLanguage::German, "x.wav", f),
            "Die Datei x.wav ist 24-Bit-PCM, mono, 48000 Hz. Lumora spielt nur 16-Bit-PCM, stereo, "
            "44100 Hz; die Datei wird nicht verwendet.");
  EXPECT_EQ(WaveFormatRefusedText(UiLanguage::Dutch, "x.wav", f),
            "Het bestand x.wav is 24-bit PCM, mono, 48000 Hz. Lumora speelt alleen 16-bit PCM, stereo, "
            "44100 Hz; het bestand wordt niet gebruikt.");
}

TEST(WaveFile, AFileThatIsNoSoundIsRefusedWithAReason) {
  TempDir dir;
  testing::WriteAll(dir / "show.wav", {'L', 'M', 'R', 0, 1, 2});
  WaveFile f;
  std::string reason;
  EXPECT_FALSE(f.Open(dir / "show.wav", reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(f.Open(dir / "missing.wav", reason));
}

// A stand-in for a sound server: it takes bytes from the player's queue in
// the pieces it chooses, on the test's thread.
class ServerStandIn final : public WaveOutput {
 public:
  explicit ServerStandIn(std::vector<std::uint8_t>& heard) : heard_(heard) {}
  bool Open(RoomCallback onRoom, WaveOutputFailure&) override {
    queue_.SetRoomCallback(std::move(onRoom));
    return true;
  }
  std::size_t Room() override { return queue_.Room(); }
  bool QueueBlock(std::vector<std::uint8_t>& block, std::size_t bytes, WaveOutputFailure&) override {
    // Only the given number of bytes counts, as the last buffer of a file can be shorter than the
    // rest.
    queue_.Push(std::span<const std::uint8_t>(block.data(), bytes));
    ++queued_;
    return true;
  }
  // Asks for four buffers of silence after the sound, 4 * 8820 = 35280 bytes or 200 ms, which the
  // test that plays to the end looks for behind the last sample.
  void Finish() override { queue_.Finish(4 * WaveBufferBytes); }
  bool Drained() override { return queue_.Finished(); }
  void Stop() override { queue_.Clear(); }
  bool Close(WaveOutputFailure&) override { return true; }
  // The server asks for n bytes.
  std::size_t Take(std::size_t n) {
    std::vector<std::uint8_t> piece(n);
    // Pull may give less than was asked for; only the part it filled is recorded as heard.
    const std::size_t got = queue_.Pull(piece);
    heard_.insert(heard_.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
    return got;
  }
  int queued_ = 0;

 private:
  // A reference to the test's vector, because the player owns this output and the test still reads
  // the bytes after play has ended.
  std::vector<std::uint8_t>& heard_;
  WaveByteQueue queue_{WaveBufferCount};
};

// Holds a player with in.wav opened and a handler that logs each buffer and alters it. Posted work
// is only collected, so a test decides when, or whether, a refill runs.
class PlayerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    samples = NoiseSamples(frames);
    ASSERT_TRUE(WriteSound(dir / "in.wav", samples));
    std::string reason;
    ASSERT_TRUE(player.OpenFile(dir / "in.wav", reason)) << reason;
    player.SetOnBufferFilled([this](std::span<std::uint8_t> data, std::size_t filled) {
      filledSizes.push_back(filled);
      positions.push_back(player.PositionMs());
      data[0] ^= 1;  // the handler may change what is played
    });
  }
  // Gives the bytes that play from this frame must deliver: low byte first, left and right in
  // turn, then the handler's change repeated. Buffers are counted from the start frame, so the
  // flipped bytes lie every 8820 bytes from there and not from the start of the file.
  std::vector<std::uint8_t> Expected(std::size_t fromFrame) const {
    std::vector<std::uint8_t> b;
    for (std::size_t i = 2 * fromFrame; i < samples.size(); ++i) {
      b.push_back(static_cast<std::uint8_t>(samples[i] & 0xFF));
      b.push_back(static_cast<std::uint8_t>((samples[i] >> 8) & 0xFF));
    }
    for (std::size_t off = 0; off < b.size(); off += WaveBufferBytes) b[off] ^= 1;
    return b;
  }
  // 25 full buffers and one of 4000 bytes.
  const std::size_t frames = 25 * 2205 + 1000;
  std::vector<short> samples;
  TempDir dir;
  // Declared before player, so it exists before the player can post and outlives it.
  std::vector<std::function<void()>> posted;
  WavePlayer player{[this](std::function<void()> f) { posted.push_back(std::move(f)); }};
  std::vector<std::size_t> filledSizes;
  std::vector<std::int64_t> positions;
};

TEST_F(PlayerFixture, StartQueuesTenBuffersHoweverLittleTheServerTakesAndPlaysToTheEnd) {
  std::vector<std::uint8_t> heard;
  auto server = std::make_unique<ServerStandIn>(heard);
  // Taken before the move, since the player owns the output afterwards.
  ServerStandIn* s = server.get();
  // 100 ms is 4410 sample frames, exactly two buffers, which is why Expected below starts at 2 *
  // 2205.
  ASSERT_TRUE(player.SetPositionMs(100));
  WaveOutputFailure failure;
  ASSERT_TRUE(player.Start(std::move(server), failure));
  EXPECT_EQ(s->queued_, 10);
  EXPECT_EQ(player.PositionMs(), 100 + 10 * 50) << "the read position leads by ten buffers";
  // The server takes 1000 bytes at a time; refills come back through Post.
  for (int guard = 0; guard < 10000 && !player.Ended(); ++guard) {
    s->Take(1000);
    // The list is emptied before its entries run, because a refill may post again while the loop
    // walks over them.
    auto work = std::move(posted);
    posted.clear();
    for (auto& f : work) f();
  }
  ASSERT_TRUE(player.Ended());
  std::vector<std::uint8_t> expected = Expected(2 * 2205);
  ASSERT_GE(heard.size(), expected.size() + 4 * WaveBufferBytes) << "at least 200 ms of silence behind";
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin()));
  EXPECT_TRUE(std::all_of(heard.begin() + static_cast<std::ptrdiff_t>(expected.size()), heard.end(),
                          [](std::uint8_t b) { return b == 0; }));
  // 25 full buffers less the two skipped leave 23, and the short one makes 24.
  EXPECT_EQ(filledSizes.size(), 24u);
  EXPECT_EQ(filledSizes.back(), 4000u);
  // The first buffer covers 100 to 150 ms, and the handler sees the position at its end.
  EXPECT_EQ(positions.front(), 150);
}

// The refill is posted while playing and run only after Stop, as a main loop could deliver it
// late. No further buffer may then be filled.
TEST_F(PlayerFixture, StopIsAtOnceAndALatePostDoesNothing) {
  std::vector<std::uint8_t> heard;
  auto server = std::make_unique<ServerStandIn>(heard);
  ServerStandIn* s = server.get();
  WaveOutputFailure failure;
  ASSERT_TRUE(player.Start(std::move(server), failure));
  s->Take(WaveBufferBytes);  // one buffer left: a refill is posted
  ASSERT_EQ(posted.size(), 1u);
  player.Stop();
  EXPECT_FALSE(player.Playing());
  const std::size_t before = filledSizes.size();
  for (auto& f : posted) f();
  EXPECT_EQ(filledSizes.size(), before);
}

TEST_F(PlayerFixture, TheFileOutputWritesWhatWouldBePlayedAndNothingWhenStopped) {
  WaveOutputFailure failure;
  ASSERT_TRUE(player.Start(MakeFileWaveOutput(dir / "out.wav"), failure));
  // Nothing in this test runs the posted work, so RunToEnd has to fill the buffers by itself.
  ASSERT_TRUE(player.RunToEnd(failure));
  SF_INFO info{};
  const std::vector<short> out = ReadSound(dir / "out.wav", &info);
  EXPECT_EQ(info.samplerate, 44100);
  EXPECT_EQ(info.channels, 2);
  std::vector<std::uint8_t> bytes;
  for (short v : out) {
    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  EXPECT_EQ(bytes, Expected(0));

  // The first run left the position at the end of the file, so it has to go back before there is
  // anything to play.
  ASSERT_TRUE(player.SetPositionMs(0));
  ASSERT_TRUE(player.Start(MakeFileWaveOutput(dir / "stopped.wav"), failure));
  player.Stop();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
      << "in.wav and out.wav only: no half file, no temporary";
}

// A render reserves the disk room of what is still to come before writing
// it; whatever the start, the finished file holds no room beyond its end,
// for a file longer than one block of buffers and for one shorter.
TEST(FileOutput, ARenderHoldsNoDiskRoomBeyondItsEndWhereverItStarts) {
  // 400 buffers are 20 s, started at 0, partway, and at 19990 ms, where just 441 sample frames are
  // left. The last case is a file of about 1.5 s.
  const struct {
    std::size_t sampleFrames;
    std::int64_t startMs;
  } cases[] = {
      {400 * 2205, 0},
      {400 * 2205, 7350},
      {400 * 2205, 19990},
      {30 * 2205 + 17, 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sampleFrames) + " sample frames from " + std::to_string(c.startMs) + " ms");
    TempDir dir;
    ASSERT_TRUE(WriteSound(dir / "in.wav", NoiseSamples(c.sampleFrames)));
    WavePlayer player([](std::function<void()> f) { f(); });
    std::string reason;
    WaveOutputFailure failure;
    ASSERT_TRUE(player.OpenFile(dir / "in.wav", reason)) << reason;
    ASSERT_TRUE(player.SetPositionMs(c.startMs));
    ASSERT_TRUE(player.Start(MakeFileWaveOutput(dir / "out.wav"), failure));
    ASSERT_TRUE(player.RunToEnd(failure)) << failure.Detail;
    struct stat st {};
    ASSERT_EQ(::stat((dir / "out.wav").c_str(), &st), 0);
    const std::int64_t blockBytes = st.st_blksize;
    // The size rounded up to whole disk blocks is the most the file may occupy. With blocks of
    // 4096 bytes, a file of 1808 may take 4096.
    const std::int64_t roomOfItsBytes = (st.st_size + blockBytes - 1) / blockBytes * blockBytes;
    EXPECT_LE(static_cast<std::int64_t>(st.st_blocks) * 512, roomOfItsBytes) << "of " << st.st_size << " bytes";
    // 44 bytes of WAV header and 4 bytes per sample frame. One ms is 44.1 frames, hence times 441
    // over 10: 19990 ms are 881559 frames, 441 of the 882000 remain, and the file has 44 + 1764 =
    // 1808 bytes.
    EXPECT_EQ(st.st_size, 44 + static_cast<std::int64_t>(c.sampleFrames - c.startMs * 441 / 10) * 4);
  }
}

TEST(FileOutputFailure, AFileThatCannotGrowFailsTheRenderAndLeavesNoFileBehind) {
  TempDir dir;
  // Written before the limit is lowered, as this file is itself larger than 1 MB.
  ASSERT_TRUE(WriteSound(dir / "in.wav", NoiseSamples(300 * 2205)));  // 2.6 MB
  // The writes past 1 MB fail (EFBIG instead of the signal).
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit moves; with the hard limit untouched, the old value can be put back
  // without privileges.
  small.rlim_cur = 1 << 20;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  WavePlayer player([](std::function<void()> f) { f(); });
  std::string reason;
  WaveOutputFailure failure;
  ASSERT_TRUE(player.OpenFile(dir / "in.wav", reason));
  ASSERT_TRUE(player.Start(MakeFileWaveOutput(dir / "out.wav"), failure));
  // The result is kept until the limit and the signal handler are restored, since a failing check
  // may itself have to write to a file.
  const bool ran = player.RunToEnd(failure);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ran);
  EXPECT_EQ(failure.Error, WaveOutputError::WriteFailed);
  EXPECT_NE(failure.Detail.find("out.wav"), std::string::npos) << failure.Detail;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "in.wav only: no half file, no temporary";
}

TEST(FileOutputFailure, ARenderRemovesTheTemporaryOfAKilledRenderOfTheSameFile) {
  TempDir dir;
  ASSERT_TRUE(WriteSound(dir / "in.wav", NoiseSamples(3 * 2205)));
  // A render that dies while writing: its temporary is open and stays.
  const pid_t child = ::fork();
  // The child only opens the output and leaves by _exit, which runs no destructors, so nothing
  // cleans up its temporary. Its status tells the parent whether Open worked.
  if (child == 0) {
    WaveOutputFailure failure;
    auto out = MakeFileWaveOutput(dir / "out.wav");
    ::_exit(out->Open([] {}, failure) ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "in.wav and the temporary";
  WavePlayer player([](std::function<void()> f) { f(); });
  std::string reason;
  WaveOutputFailure failure;
  ASSERT_TRUE(player.OpenFile(dir / "in.wav", reason));
  ASSERT_TRUE(player.Start(MakeFileWaveOutput(dir / "out.wav"), failure));
  ASSERT_TRUE(player.RunToEnd(failure));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  // Directory order is unspecified, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"in.wav", "out.wav"}));
}

TEST(FileOutputMode, ANewFileIsModedAsAnyNewFileAndAReplacedOneKeepsItsMode) {
  TempDir dir;
  ASSERT_TRUE(WriteSound(dir / "in.wav", NoiseSamples(3 * 2205)));
  // 027 takes write from the group and everything from others, so a new file gets 0666 less 027,
  // which is 0640. The umask belongs to the whole process and is put back at the end.
  const mode_t saved = ::umask(027);
  auto render = [&](const std::string& out) {
    WavePlayer player([](std::function<void()> f) { f(); });
    std::string reason;
    WaveOutputFailure failure;
    return player.OpenFile(dir / "in.wav", reason) && player.Start(MakeFileWaveOutput(out), failure) &&
           player.RunToEnd(failure);
  };
  auto mode = [](const std::string& path) {
    struct stat st {};
    // The mask drops the file type and keeps the permission bits; a failed stat comes back as
    // 07777, which no check here expects.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
  };
  EXPECT_TRUE(render(dir / "new.wav"));
  EXPECT_EQ(mode(dir / "new.wav"), 0640u) << "0666 less the umask, not the temporary's 0600";
  ASSERT_TRUE(WriteSound(dir / "old.wav", NoiseSamples(10)));
  // 0604 is neither what the umask would give nor 0600, so only a kept mode can produce it.
  ASSERT_EQ(::chmod((dir / "old.wav").c_str(), 0604), 0);
  EXPECT_TRUE(render(dir / "old.wav"));
  EXPECT_EQ(mode(dir / "old.wav"), 0604u);
  EXPECT_EQ(ReadSound(dir / "old.wav").size(), 2 * 3 * 2205u) << "replaced";
  ::umask(saved);
}

// An output that, like the file output, has room again at once and says so
// from inside Queue.
class EagerOutput final : public WaveOutput {
 public:
  bool Open(RoomCallback onRoom, WaveOutputFailure&) override {
    onRoom_ = std::move(onRoom);
    return true;
  }
  std::size_t Room() override { return WaveBufferCount; }
  bool QueueBlock(std::vector<std::uint8_t>&, std::size_t, WaveOutputFailure&) override {
    // depth is the number of QueueBlock calls now running. Should onRoom_ lead straight back into
    // this method, the inner call would count 2 and maxDepth would keep it.
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    ++queued;
    onRoom_();
    --depth;
    return true;
  }
  void Finish() override { finished = true; }
  bool Drained() override { return finished; }
  void Stop() override {}
  bool Close(WaveOutputFailure&) override { return true; }
  // Static because the player owns the output and may be done with it when the test reads the
  // counts. They are not reset, so a second test using this class would add to them.
  static inline int depth = 0, maxDepth = 0, queued = 0;
  bool finished = false;

 private:
  RoomCallback onRoom_;
};

TEST_F(PlayerFixture, AnOutputThatHasRoomAtOnceDoesNotNestOneRefillInTheNext) {
  WavePlayer direct([](std::function<void()> f) { f(); });  // as lmrtool render posts
  std::string reason;
  ASSERT_TRUE(direct.OpenFile(dir / "in.wav", reason));
  WaveOutputFailure failure;
  ASSERT_TRUE(direct.Start(std::make_unique<EagerOutput>(), failure));
  ASSERT_TRUE(direct.RunToEnd(failure));
  EXPECT_EQ(EagerOutput::queued, 26);
  EXPECT_EQ(EagerOutput::maxDepth, 1) << "refills nested inside the output's Queue";
}

// An output that takes one buffer per Queue, as a sound server does, and
// keeps the bytes: what the file output, which takes many buffers per
// Queue, has to end up with.
class BufferByBufferOutput final : public WaveOutput {
 public:
  explicit BufferByBufferOutput(std::vector<std::uint8_t>& kept) : kept_(kept) {}
  // The room callback is dropped, so after Start only RunToEnd can bring further buffers.
  bool Open(RoomCallback, WaveOutputFailure&) override { return true; }
  std::size_t Room() override { return WaveBufferCount; }
  bool QueueBlock(std::vector<std::uint8_t>& block, std::size_t bytes, WaveOutputFailure&) override {
    EXPECT_LE(bytes, WaveBufferBytes);
    kept_.insert(kept_.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(bytes));
    return true;
  }
  void Finish() override { finished_ = true; }
  bool Drained() override { return finished_; }
  void Stop() override {}
  bool Close(WaveOutputFailure&) override { return true; }

 private:
  std::vector<std::uint8_t>& kept_;
  bool finished_ = false;
};

// Plays the same file twice, into the buffer by buffer output and into the file output, and
// demands the same buffer sizes, positions and bytes. The cases move the end of the file around
// the block limits, where a block may be only partly filled.
TEST(FileOutputBlocks, WriteWhatBufferByBufferPlayHandsOverWhereverTheFileEnds) {
  // Made only to ask for its block size; it is never opened.
  const std::size_t block = MakeFileWaveOutput("unused.wav")->BlockBuffers();
  ASSERT_GT(block, 1u);
  const std::size_t buf = WaveBufferBytes / 4;  // sample frames per buffer
  // Start fills the first ten buffers one by one; the blocks come after.
  const std::size_t first = WaveBufferCount;
  struct Case {
    const char* name;
    std::size_t frames;
    std::int64_t startMs;
  };
  const std::vector<Case> cases = {
      {"shorter than the ten buffers of the start", 4 * buf + 7, 0},
      {"ends on a buffer inside the first block", (first + 3) * buf, 0},
      {"ends exactly where a block ends", (first + 2 * block) * buf, 0},
      {"a short buffer just after whole blocks", (first + 2 * block) * buf + 1000, 0},
      {"a short buffer inside the third block", (first + 2 * block + 5) * buf + 1, 0},
      {"started at a cue's time, ends inside a block", (first + block + 7) * buf + 333, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_TRUE(WriteSound(dir / "in.wav", NoiseSamples(c.frames, 11)));
    struct Run {
      std::vector<std::size_t> sizes;
      std::vector<std::int64_t> positions;
      std::vector<std::uint8_t> bytes;
    };
    // A lambda returning void, as the ASSERT macros require. A failed one leaves only the lambda,
    // and the comparisons below still run.
    auto play = [&](Run& run, std::unique_ptr<WaveOutput> output) {
      WavePlayer player([](std::function<void()> f) { f(); });
      std::string reason;
      ASSERT_TRUE(player.OpenFile(dir / "in.wav", reason)) << reason;
      ASSERT_TRUE(player.SetPositionMs(c.startMs));
      // Like the data track, what the handler writes depends on the read
      // position, so a buffer handed over with the wrong one shows in the
      // bytes as well.
      player.SetOnBufferFilled([&](std::span<std::uint8_t> data, std::size_t filled) {
        run.sizes.push_back(filled);
        run.positions.push_back(player.PositionMs());
        // The first buffer from 0 ms ends at 50 and is altered with 1; from 150 ms it ends at 200
        // and is altered with 4.
        data[0] ^= static_cast<std::uint8_t>(player.PositionMs() / 50);
        // The running count marks the second byte, so a buffer left out or handed over twice shows
        // as well.
        data[1] ^= static_cast<std::uint8_t>(run.sizes.size());
      });
      WaveOutputFailure failure;
      ASSERT_TRUE(player.Start(std::move(output), failure));
      ASSERT_TRUE(player.RunToEnd(failure));
    };
    Run byBuffer, byBlock;
    play(byBuffer, std::make_unique<BufferByBufferOutput>(byBuffer.bytes));
    play(byBlock, MakeFileWaveOutput(dir / "out.wav"));
    for (short v : ReadSound(dir / "out.wav")) {
      byBlock.bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
      byBlock.bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    const std::size_t startFrame = static_cast<std::size_t>(c.startMs) * 44100 / 1000;
    EXPECT_EQ(byBuffer.bytes.size(), 4 * (c.frames - startFrame)) << "the whole file from the start position";
    EXPECT_EQ(byBlock.sizes, byBuffer.sizes);
    EXPECT_EQ(byBlock.positions, byBuffer.positions);
    // Compared as a bool so that a mismatch prints the two sizes and not the whole vectors.
    EXPECT_TRUE(byBlock.bytes == byBuffer.bytes)
        << byBlock.bytes.size() << " bytes written, " << byBuffer.bytes.size() << " handed over";
  }
}

TEST(WaveOutputSetting, NamesTheOutput) {
  WaveOutputFailure failure;
  EXPECT_NE(MakeWaveOutput("", failure), nullptr);
  EXPECT_NE(MakeWaveOutput("pulse", failure), nullptr);
  // The setting is judged by its form here; whether the device exists comes out at Open, as the
  // next test shows.
  EXPECT_NE(MakeWaveOutput("alsa:hw:9,0", failure), nullptr);
  EXPECT_NE(MakeWaveOutput("file:/tmp/x.wav", failure), nullptr);
  EXPECT_EQ(MakeWaveOutput("oss", failure), nullptr);
  EXPECT_EQ(failure.Error, WaveOutputError::BadSetting);
}

TEST(AlsaOutput, ADeviceThatIsNotThereIsAFailureWithAReason) {
  auto out = MakeAlsaWaveOutput("hw:97,0");
  WaveOutputFailure failure;
  EXPECT_FALSE(out->Open([] {}, failure));
  EXPECT_EQ(failure.Error, WaveOutputError::DeviceMissing);
  EXPECT_NE(WaveOutputFailedText(UiLanguage::English, failure).find("No sound: sound device not found"),
            std::string::npos);
}

}  // namespace
}  // namespace lumora
