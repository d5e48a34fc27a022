// The memory functions against lumora-ctlsim on a real pty: the directory
// of both families, uploads stored whole, a refused line ending the upload;
// and on a line in memory, what a wait does when the program ends in it.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controller/memory_exchange.h"
#include "controller/memory_functions.h"
#include "controller/serial_transport.h"
#include "devices/ctlsim_process.h"
#include "platform/serial_port.h"
#include "tests/controller/linked_controls.h"

namespace lumora {
namespace {

// The simulator takes arg on its command line, the library functions take type, and slots is what
// SlotCount must be once the directory has been read.
struct Family {
  const char* arg;
  std::uint16_t type;
  int slots;
};

// A show of n cues with distinct fields, so a record out of place shows.
std::vector<CueRecord> Show(int n) {
  // One record more than n, and it stays blank: the tests expect n + 1 records in the controller,
  // so a show of 0 cues still uploads one.
  std::vector<CueRecord> r(static_cast<std::size_t>(n + 1), BlankCue());
  for (int i = 0; i < n; ++i) {
    CueRecord& c = r[static_cast<std::size_t>(i)];
    // The fields run through cycles of different length, so that neighbours differ in several of
    // them. Record 17 gets Type 6, Time 347, Target 0x0002, Param 17 and Level 6, and no WaitMark,
    // since 17 is no multiple of 5.
    c.Type = static_cast<std::uint8_t>(1 + i % 6);
    c.Time = 20 * i + 7;
    c.Target = static_cast<std::uint16_t>(1u << (i % 16));
    c.Param = static_cast<std::uint8_t>(i % 81);
    c.Level = static_cast<std::uint8_t>(i % 11);
    if (i % 5 == 0) c.Flags = WaitMark;
  }
  return r;
}

// High half of the byte first, in capitals, as the simulator prints its records: 0x4F becomes
// "4F". n may be at most bytes.size().
std::string HexOf(const std::vector<std::uint8_t>& bytes, std::size_t n) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += d[bytes[i] >> 4];
    s += d[bytes[i] & 15];
  }
  return s;
}

// Members are built in the order written: port has to exist before transport is made from it, and
// link, replies and waits before ex. They go in the reverse order, so sim, the far end of the
// line, goes last.
class MemoryOnPty : public ::testing::TestWithParam<Family> {
 protected:
  void Open(std::vector<std::string> extra = {}) {
    extra.insert(extra.begin(), {"--family", GetParam().arg});
    ASSERT_TRUE(sim.Start(CtlsimBesideThisProgram(), extra, 10000)) << sim.error();
    ASSERT_TRUE(port.Open(sim.ptyPath())) << port.ErrorText();
    link.Transport = &transport;
    link.ProjectorsActive = true;
  }
  std::string Stored() { return sim.ReadLine(3000); }

  CtlsimProcess sim;
  SerialPort port;
  SerialTransport transport{port};
  ControllerLink link;
  ControllerReplies replies;
  SleepingWaits waits;
  MemoryExchange ex{link, replies, waits};
};

TEST_P(MemoryOnPty, DirectoryThenShowsOf0And100CuesStoredWholeInSlot2) {
  Open();
  const std::uint16_t type = GetParam().type;
  MemoryDirectory dir;
  ASSERT_TRUE(ReadDirectory(ex, type, dir));
  EXPECT_EQ(dir.SlotCount, GetParam().slots);
  EXPECT_FALSE(replies.Paused);
  // The 100 cues go first, so that the empty show has to replace a longer one in the same slot.
  for (int cues : {100, 0}) {
    std::vector<CueRecord> show = Show(cues);
    HeaderFields h;
    h.ShowName = "DEMO" + std::to_string(cues);
    h.CueCount = cues;
    h.Date = HeaderDate(23, 12, 2026);
    h.SlotStart = dir.SlotStart[1];
    std::vector<int> gauge;
    ASSERT_TRUE(UploadShow(ex, show, cues, type, h, 1, [&](int b) {
      EXPECT_TRUE(replies.Paused) << "the reply parser waits while lines are acknowledged";
      gauge.push_back(b);
    }));
    EXPECT_FALSE(replies.Paused);
    const int blocks = UploadBlocks(cues, type);
    // Progress is reported blocks + 1 times and ends on the value blocks; the simulator's own
    // count of lines, checked below, is blocks + 1 too.
    ASSERT_EQ(gauge.size(), static_cast<std::size_t>(blocks + 1));
    EXPECT_EQ(gauge.back(), blocks);
    // The expected bytes come from PackShow itself, so this compares what arrived with what was
    // packed, not the packed format. HexOf stops after cues + 1 records, the blank one included:
    // 101 records for 100 cues and 1 for none.
    const std::vector<std::uint8_t> packed = PackShow(show, cues, type);
    const std::string expect = "{\"stored\":{\"slot\":2,\"name\":\"DEMO" + std::to_string(cues) +
                               "\",\"cues\":" + std::to_string(cues) + ",\"lines\":" + std::to_string(blocks + 1) +
                               ",\"records\":\"" +
                               HexOf(packed, static_cast<std::size_t>(cues + 1) * PackedRecordSize(type)) + "\"}}";
    EXPECT_EQ(Stored(), expect);
    // The directory now names the show in slot 2.
    ASSERT_TRUE(ReadDirectory(ex, type, dir));
    auto row = DirectoryRow(dir, 1);
    EXPECT_EQ(row[1], ("DEMO" + std::to_string(cues) + "        ").substr(0, 8));
    EXPECT_EQ(std::stoi(row[2]), cues);
  }
}

TEST_P(MemoryOnPty, RefusedFirstDataLineStopsTheUpload) {
  const bool flash = FlashFamily(GetParam().type);
  // The first data line follows the erase and enable lines (flash) or the
  // enable line alone.
  const int firstData = flash ? 3 : 2;
  Open({"--nak-line", std::to_string(firstData)});
  std::vector<CueRecord> show = Show(100);
  HeaderFields h;
  h.CueCount = 100;
  int gauged = 0;
  EXPECT_FALSE(UploadShow(ex, show, 100, GetParam().type, h, 1, [&](int) { ++gauged; }));
  // Progress has been reported once although the first data line was refused, so a report does not
  // mean that a data line was taken.
  EXPECT_EQ(gauged, 1) << "no line after the refused one";
  // A refused upload yields no report of a stored show, so the line read next is the answer to
  // this request.
  sim.RequestState();
  std::string state = Stored();
  // The lines taken are those before the refused one: 2 with an erase line, 1 without. The comma
  // at the end of the pattern closes the number, so that 1 cannot match 10.
  EXPECT_NE(state.find("\"upload_lines_taken\":" + std::to_string(firstData - 1) + ","), std::string::npos) << state;
  EXPECT_NE(state.find("\"upload_lines_refused\":1,"), std::string::npos) << state;
  EXPECT_NE(state.find("\"uploads_stored\":0,"), std::string::npos) << state;
}

TEST(MemoryOnPtyNoAnswer, SilentLineGivesNoDirectoryAndNoAcknowledge) {
  // A pty nobody answers on: the waits end by their limits.
  CtlsimProcess none;  // not started
  int master = -1, slave = -1;
  char name[256];
  // Both ends stay open while the waits run: with the master closed, the port would see a hang-up
  // rather than a line that is merely silent.
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  SerialPort port;
  ASSERT_TRUE(port.Open(name)) << port.ErrorText();
  SerialTransport transport{port};
  ControllerLink link;
  link.Transport = &transport;
  link.ProjectorsActive = true;
  ControllerReplies replies;
  SleepingWaits waits;
  MemoryExchange ex{link, replies, waits};
  MemoryDirectory dir;
  EXPECT_FALSE(ReadDirectory(ex, 8, dir));
  EXPECT_EQ(dir.SlotCount, 0);
  EXPECT_FALSE(WaitAcknowledge(ex, 100));
  port.Close();
  close(master);
  close(slave);
}

// Stands in for the message boxes: it returns the preset answer at once and keeps the texts in
// order, so a test can tell which boxes came and which did not.
struct Answers final : MessageBoxService {
  MsgAnswer answer = MsgAnswer::Yes;
  std::vector<std::string> shown;
  MsgAnswer ShowMessage(MsgKind, MsgButtons, const std::string& text) override {
    shown.push_back(text);
    return answer;
  }
};

TEST(MemoryFunctionsFlow, ProjectorsOnForTheDirectoryOffAfterAndTheMessages) {
  CtlsimProcess sim;
  ASSERT_TRUE(sim.Start(CtlsimBesideThisProgram(), {"--family", "3"}, 10000)) << sim.error();
  SerialPort port;
  ASSERT_TRUE(port.Open(sim.ptyPath())) << port.ErrorText();
  SerialTransport transport{port};
  ControllerLink link;
  link.Transport = &transport;
  test::LinkedControls controls(link, 0, false);
  SleepingWaits waits;
  MemoryExchange ex{link, controls.replies, waits};
  Answers answers;
  MemoryDirectory dir;
  controls.hardware.HardwareType = 3;
  MemoryFunctions m{ex, controls, answers, UiLanguage::German, controls.hardware, dir};
  std::vector<CueRecord> show = Show(5);
  MemoryShow s{show, 5, "/shows/FLOW.LMR", 1, 0, "23-Dec-26"};

  // Too little room in the slot: refused before anything is sent.
  bool closed = true;
  MemoryfuncsClick(m, [&] {
    EXPECT_TRUE(link.ProjectorsActive) << "on while the dialog shows";
    // Row 2 of the dialog is index 1. With room for 4 the show of 5 cues is refused, and the
    // single text in shown proves that the overwrite question did not come first.
    dir.MaxCues[1] = 4;
    closed = TransmitToRow(m, s, 2, {});
  });
  EXPECT_FALSE(closed);
  ASSERT_EQ(answers.shown.size(), 1u);
  EXPECT_EQ(answers.shown[0], NotEnoughMemoryText);
  EXPECT_FALSE(link.ProjectorsActive) << "always off afterwards";

  // The question answered No: nothing sent, the dialog stays.
  answers.shown.clear();
  answers.answer = MsgAnswer::No;
  // The click reads the directory again, which replaces the 4 put into MaxCues above; without that
  // the room check would refuse the show before the question came.
  MemoryfuncsClick(m, [&] { closed = TransmitToRow(m, s, 2, {}); });
  EXPECT_FALSE(closed);
  ASSERT_EQ(answers.shown.size(), 1u);
  EXPECT_EQ(answers.shown[0], "Wollen Sie den Speicher Nr. 2 überschreiben ?");

  answers.shown.clear();
  answers.answer = MsgAnswer::Yes;
  MemoryfuncsClick(m, [&] { closed = TransmitToRow(m, s, 2, {}); });
  // closed says only that the dialog may go. TransmitToRow also returns true when the program ends
  // during the upload, so UploadError has to be checked for the result.
  EXPECT_TRUE(closed);
  EXPECT_FALSE(m.UploadError);
  EXPECT_EQ(answers.shown.size(), 1u) << "the question only";
  std::string stored = sim.ReadLine(3000);
  EXPECT_NE(stored.find("\"slot\":2,\"name\":\"FLOW\",\"cues\":5"), std::string::npos) << stored;
  EXPECT_FALSE(link.ProjectorsActive);

  // A controller that stays silent: the German no-response message.
  sim.Stop();
  answers.shown.clear();
  // With no reply there is no directory, and the callback must not run. Of the clicks in this test
  // it is the one that leaves ProjectorsActive set.
  MemoryfuncsClick(m, [&] { ADD_FAILURE() << "no dialog without a directory"; });
  ASSERT_EQ(answers.shown.size(), 1u);
  EXPECT_EQ(answers.shown[0], "Die Hardware meldet sich nicht !");
  EXPECT_TRUE(link.ProjectorsActive) << "left on after a missing reply";
}

// Memory functions with the projectors inactive: switching them on resets
// the controller, and its identification decides the family of the
// directory and the upload, also the first time.
TEST(MemoryFunctionsFlow, SwitchedOnByTheMemoryFunctionsTheControllerGetsItsFamilysFormat) {
  for (const Family& f : {Family{"7", 7, 4}, Family{"3", 3, 3}}) {
    SCOPED_TRACE(std::string("family ") + f.arg);
    CtlsimProcess sim;
    ASSERT_TRUE(sim.Start(CtlsimBesideThisProgram(), {"--family", f.arg}, 10000)) << sim.error();
    SerialPort port;
    ASSERT_TRUE(port.Open(sim.ptyPath())) << port.ErrorText();
    SerialTransport transport{port};
    ControllerLink link;
    link.Transport = &transport;
    test::LinkedControls controls(link, ClockSourceTcInt);
    controls.resetsOnSync = true;  // nothing identified the controller yet
    SleepingWaits waits;
    MemoryExchange ex{link, controls.replies, waits};
    Answers answers;
    MemoryDirectory dir;
    MemoryFunctions m{ex, controls, answers, UiLanguage::English, controls.hardware, dir};
    std::vector<CueRecord> show = Show(5);
    MemoryShow s{show, 5, "/shows/FIRST.LMR", 1, 0, "23-Dec-26"};
    int slots = 0;
    MemoryfuncsClick(m, [&] {
      slots = dir.SlotCount;
      TransmitToRow(m, s, 2, {});
    });
    // The test itself never sets HardwareType, so this value comes from the identification made
    // while the projectors were switched on.
    EXPECT_EQ(controls.hardware.HardwareType, f.type);
    EXPECT_EQ(slots, f.slots);
    EXPECT_FALSE(m.UploadError);
    ASSERT_FALSE(answers.shown.empty());
    // The question must be the last box, because an error from the upload would come after it. Its
    // text is the German one here too, though the language is English.
    EXPECT_EQ(answers.shown.back(), "Wollen Sie den Speicher Nr. 2 überschreiben ?") << "no error after it";
    const std::vector<std::uint8_t> packed = PackShow(show, 5, f.type);
    EXPECT_NE(sim.ReadLine(3000).find("\"records\":\"" + HexOf(packed, 6 * PackedRecordSize(f.type)) + "\""),
              std::string::npos);
  }
}

// A controller that answers every line with 'Y' 5 ms after its CR, and a
// directory request with `directory`, on a clock that moves 1 ms with each
// Idle of the waits.
class AckingLine final : public ControllerTransport {
 public:
  // now_ is bound by reference, so the replies follow the clock of the waits; the waits therefore
  // have to be declared before the line and outlive it.
  explicit AckingLine(const std::int64_t& now, std::string directory = "Y") : now_(now), directory_(directory) {}
  std::string written;
  std::uint16_t TransmitQueueCount() override { return 0; }
  void FlushTransmit() override {}
  bool WriteBytes(const std::uint8_t* buffer, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) {
      written += static_cast<char>(buffer[i]);
      if (buffer[i] != '\r') continue;
      // Looks for the CR before the one just added, hence size() - 2. After "AB\rXFFF1\r" it finds
      // index 2 and line becomes "XFFF1\r"; the first line has no CR before it and begins at 0.
      const std::size_t begin = written.rfind('\r', written.size() - 2);
      const std::string line = written.substr(begin == std::string::npos ? 0 : begin + 1);
      // The characters of a reply all fall due at the same moment. As the clock only goes forward,
      // the queue stays sorted by time, which ReadByte and FlushReceive rely on when they look at
      // the front alone.
      for (char ch : line.rfind("XFFF", 0) == 0 ? directory_ : std::string("Y")) replies_.push_back({now_ + 5, ch});
    }
    return true;
  }
  std::uint16_t ReceiveQueueCount() override {
    std::uint16_t n = 0;
    for (const auto& r : replies_) n += r.first <= now_;
    return n;
  }
  std::uint8_t ReadByte() override {
    if (ReceiveQueueCount() == 0) return 0;
    const char ch = replies_.front().second;
    replies_.pop_front();
    return static_cast<std::uint8_t>(ch);
  }
  // Drops only what has arrived by now. A reply still under way stays in the queue and arrives
  // later, as on a real line.
  void FlushReceive() override {
    while (!replies_.empty() && replies_.front().first <= now_) replies_.pop_front();
  }

 private:
  const std::int64_t& now_;
  std::string directory_;
  std::deque<std::pair<std::int64_t, char>> replies_;
};

// A directory of three empty slots at 1000, 2000 and 3000 (hex).
std::string ThreeSlots() {
  // Each slot takes 62 characters: 53 blanks, the address twice and one blank. With the leading CR
  // the reply has 187.
  std::string reply = "\r";
  for (const char* at : {"1000", "2000", "3000"}) reply += std::string(53, ' ') + at + at + " ";
  return reply;
}

// Waits on that clock; at Idle number `at` the event loop they let run
// does `inside` (-1: never).
struct SteppedWaits final : BusyWaits {
  std::int64_t now = 0;
  int idles = 0;
  int at = -1;
  bool ended = false;
  std::function<void()> inside;
  std::int64_t NowMs() override { return now; }
  // Time moves before the hook runs. idles only grows, so the hook runs at most once for a given
  // value of at, and -1 never matches.
  void Idle() override {
    ++now;
    if (++idles == at && inside) inside();
  }
  bool Ended() override { return ended; }
};

TEST(MemoryWaits, AnEndOrAClosedLineInsideAnyWaitEndsTheExchangeThere) {
  std::vector<CueRecord> show = Show(5);
  HeaderFields h;
  h.CueCount = 5;
  struct Exchange {
    const char* name;
    std::function<bool(MemoryExchange&)> run;
  };
  const Exchange exchanges[] = {
      {"upload", [&](MemoryExchange& ex) { return UploadShow(ex, show, 5, 3, h, 1, {}); }},
      {"directory",
       [](MemoryExchange& ex) {
         MemoryDirectory dir;
         return ReadDirectory(ex, 3, dir);
       }},
  };
  struct Interruption {
    const char* name;
    // What the program's event loop does inside the wait.
    std::function<void(SteppedWaits&, ControllerLink&, std::unique_ptr<AckingLine>&)> act;
  };
  const Interruption interruptions[] = {
      {"the end is asked for", [](SteppedWaits& w, ControllerLink&, std::unique_ptr<AckingLine>&) { w.ended = true; }},
      {"the shutdown closes the line",
       [](SteppedWaits&, ControllerLink& link, std::unique_ptr<AckingLine>& line) {
         // The pointer is cleared before the object goes, so that link never points to a destroyed
         // transport.
         link.Transport = nullptr;
         line.reset();
       }},
  };
  for (const Exchange& e : exchanges) {
    // How many Idles the exchange has when nothing interrupts it.
    int total = 0;
    {
      SteppedWaits waits;
      auto line = std::make_unique<AckingLine>(waits.now);
      ControllerLink link;
      link.Transport = line.get();
      ControllerReplies replies;
      MemoryExchange ex{link, replies, waits};
      e.run(ex);
      total = waits.idles;
    }
    // Guards the sweep: with few or no Idles the loops below would pass while testing next to
    // nothing.
    ASSERT_GT(total, 200) << e.name;
    for (const Interruption& in : interruptions) {
      for (int at = 1; at <= total; ++at) {
        SCOPED_TRACE(std::string(e.name) + ", " + in.name + " at Idle " + std::to_string(at));
        // Fresh objects for each Idle number, since an interruption leaves the waits ended or the
        // line gone.
        SteppedWaits waits;
        auto line = std::make_unique<AckingLine>(waits.now);
        ControllerLink link;
        link.Transport = line.get();
        ControllerReplies replies;
        MemoryExchange ex{link, replies, waits};
        std::size_t writtenThen = 0;
        waits.at = at;
        waits.inside = [&] {
          // Noted before act, which may destroy the line; the comparison afterwards shows whether
          // anything was sent after the interruption.
          writtenThen = line ? line->written.size() : 0;
          in.act(waits, link, line);
        };
        EXPECT_FALSE(e.run(ex));
        EXPECT_EQ(waits.idles, at) << "no more waiting after it";
        if (line) {
          EXPECT_EQ(line->written.size(), writtenThen) << "nothing more sent";
        }
        EXPECT_FALSE(replies.Paused) << "the reply parser runs again";
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

TEST(MemoryWaits, EndedInAWaitTheMemoryFunctionsShowNoBox) {
  struct Case {
    const char* when;
    bool inUpload;  // else while the directory is read
  };
  for (const Case& c : {Case{"reading the directory", false}, Case{"uploading", true}}) {
    SCOPED_TRACE(c.when);
    SteppedWaits waits;
    AckingLine line(waits.now, ThreeSlots());
    ControllerLink link;
    link.Transport = &line;
    test::LinkedControls controls(link, 0, false);
    MemoryExchange ex{link, controls.replies, waits};
    Answers answers;
    MemoryDirectory dir;
    controls.hardware.HardwareType = 3;
    MemoryFunctions m{ex, controls, answers, UiLanguage::English, controls.hardware, dir};
    std::vector<CueRecord> show = Show(5);
    MemoryShow s{show, 5, "/shows/END.LMR", 1, 0, "23-Dec-26"};
    waits.inside = [&] { waits.ended = true; };
    // For the upload the hook stays off while the directory is read; for the directory it fires at
    // the very first Idle.
    waits.at = c.inUpload ? -1 : 1;
    bool dialog = false;
    MemoryfuncsClick(m, [&] {
      dialog = true;
      // Arms the hook for the next Idle, the first one inside TransmitToRow, so that the end falls
      // into the upload.
      waits.at = waits.idles + 1;
      EXPECT_TRUE(TransmitToRow(m, s, 1, {}));
      EXPECT_TRUE(m.UploadError);
    });
    EXPECT_EQ(dialog, c.inUpload);
    std::vector<std::string> boxes = answers.shown;
    if (c.inUpload && !boxes.empty()) boxes.erase(boxes.begin());  // the question before the upload
    EXPECT_TRUE(boxes.empty()) << boxes.front();
  }
}

INSTANTIATE_TEST_SUITE_P(Families, MemoryOnPty, ::testing::Values(Family{"7", 7, 4}, Family{"3", 3, 3}),
                         [](const auto& p) { return std::string("Family") + p.param.arg; });

}  // namespace
}  // namespace lumora
