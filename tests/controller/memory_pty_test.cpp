// The memory functions against lumora-ctlsim on a real pty: the directory
// of both families, uploads stored whole, a refused line ending the upload.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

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

struct Family {
  const char* arg;
  std::uint16_t type;
  int slots;
};

// A show of n cues with distinct fields, so a record out of place shows.
std::vector<CueRecord> Show(int n) {
  std::vector<CueRecord> r(static_cast<std::size_t>(n + 1), BlankCue());
  for (int i = 0; i < n; ++i) {
    CueRecord& c = r[static_cast<std::size_t>(i)];
    c.Type = static_cast<std::uint8_t>(1 + i % 6);
    c.Time = 20 * i + 7;
    c.Target = static_cast<std::uint16_t>(1u << (i % 16));
    c.Param = static_cast<std::uint8_t>(i % 81);
    c.Level = static_cast<std::uint8_t>(i % 11);
    if (i % 5 == 0) c.Flags = WaitMark;
  }
  return r;
}

std::string HexOf(const std::vector<std::uint8_t>& bytes, std::size_t n) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += d[bytes[i] >> 4];
    s += d[bytes[i] & 15];
  }
  return s;
}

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
    ASSERT_EQ(gauge.size(), static_cast<std::size_t>(blocks + 1));
    EXPECT_EQ(gauge.back(), blocks);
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
  EXPECT_EQ(gauged, 1) << "no line after the refused one";
  sim.RequestState();
  std::string state = Stored();
  EXPECT_NE(state.find("\"upload_lines_taken\":" + std::to_string(firstData - 1) + ","), std::string::npos) << state;
  EXPECT_NE(state.find("\"upload_lines_refused\":1,"), std::string::npos) << state;
  EXPECT_NE(state.find("\"uploads_stored\":0,"), std::string::npos) << state;
}

TEST(MemoryOnPtyNoAnswer, SilentLineGivesNoDirectoryAndNoAcknowledge) {
  // A pty nobody answers on: the waits end by their limits.
  CtlsimProcess none;  // not started
  int master = -1, slave = -1;
  char name[256];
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
  MemoryFunctions m{ex, controls, answers, UiLanguage::German, 3, dir};
  std::vector<CueRecord> show = Show(5);
  MemoryShow s{show, 5, "/shows/FLOW.LMR", 1, 0, "23-Dec-26"};

  // Too little room in the slot: refused before anything is sent.
  bool closed = true;
  MemoryfuncsClick(m, [&] {
    EXPECT_TRUE(link.ProjectorsActive) << "on while the dialog shows";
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
  MemoryfuncsClick(m, [&] { closed = TransmitToRow(m, s, 2, {}); });
  EXPECT_FALSE(closed);
  ASSERT_EQ(answers.shown.size(), 1u);
  EXPECT_EQ(answers.shown[0], "Wollen Sie den Speicher Nr. 2 überschreiben ?");

  answers.shown.clear();
  answers.answer = MsgAnswer::Yes;
  MemoryfuncsClick(m, [&] { closed = TransmitToRow(m, s, 2, {}); });
  EXPECT_TRUE(closed);
  EXPECT_FALSE(m.UploadError);
  EXPECT_EQ(answers.shown.size(), 1u) << "the question only";
  std::string stored = sim.ReadLine(3000);
  EXPECT_NE(stored.find("\"slot\":2,\"name\":\"FLOW\",\"cues\":5"), std::string::npos) << stored;
  EXPECT_FALSE(link.ProjectorsActive);

  // A controller that stays silent: the German no-response message.
  sim.Stop();
  answers.shown.clear();
  MemoryfuncsClick(m, [&] { ADD_FAILURE() << "no dialog without a directory"; });
  ASSERT_EQ(answers.shown.size(), 1u);
  EXPECT_EQ(answers.shown[0], "Die Hardware meldet sich nicht !");
  EXPECT_TRUE(link.ProjectorsActive) << "left on after a missing reply";
}

INSTANTIATE_TEST_SUITE_P(Families, MemoryOnPty, ::testing::Values(Family{"7", 7, 4}, Family{"3", 3, 3}),
                         [](const auto& p) { return std::string("Family") + p.param.arg; });

}  // namespace
}  // namespace lumora
