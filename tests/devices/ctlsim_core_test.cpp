// The controller stand-in's logic, driven with explicit times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/ctlsim_core.h"

namespace lumora {
namespace {

constexpr std::int64_t T0 = 1'000'000'000;  // any start, in microseconds

std::string Frame(const std::string& text) {
  std::string f = text + "\r";
  f.resize(49, '\0');
  return f;
}

void Feed(ControllerSim& sim, const std::string& bytes, std::int64_t us) {
  sim.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), us);
}

TEST(CtlsimCore, CommandsActWhenTheirCrArrivesAtTheLineRate) {
  ControllerSim sim({}, T0);
  // Two frames handed over at once: the line delivers 960 bytes a second,
  // so the first CR is the 7th byte and the second the 55th.
  Feed(sim, Frame("H00012") + Frame("R0003"), T0 + 1000);
  sim.Advance(T0 + 1000 + 5000);  // 5 ms: the first CR has not arrived yet
  EXPECT_TRUE(sim.TakeLog().empty());
  sim.Advance(T0 + 1'000'000);
  auto log = sim.TakeLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].Text, "H00012");
  EXPECT_EQ(log[1].Text, "R0003");
  // byte k arrives k/960 s after the first
  EXPECT_NEAR(static_cast<double>(log[0].Us - (T0 + 1000)), 6 * 1e6 / 960, 2);
  EXPECT_NEAR(static_cast<double>(log[1].Us - (T0 + 1000)), 54 * 1e6 / 960, 2);
  EXPECT_EQ(sim.state().Lamps, 0x0003);
}

TEST(CtlsimCore, EachCommandKeepsTheMomentItsCrWasRead) {
  // CRs of a paced sender 100 ms apart; the second read came 30 ms late
  // (the stand-in woke late) and brought the next command with it. The
  // line model spreads what came together and catches up with a late
  // read; the read time stays that of the read.
  ControllerSim sim({}, T0);
  Feed(sim, "A1\r", T0 + 100'000);
  Feed(sim, std::string("B2\r") + "C3\r", T0 + 230'000);
  Feed(sim, "D4\r", T0 + 300'000);
  sim.Advance(T0 + 1'000'000);
  const auto log = sim.TakeLog();
  ASSERT_EQ(log.size(), 4u);
  const std::int64_t read[] = {T0 + 100'000, T0 + 230'000, T0 + 230'000, T0 + 300'000};
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].ReadUs, read[i]) << log[i].Text;
    EXPECT_GE(log[i].Us, log[i].ReadUs) << log[i].Text;
  }
  // C3's CR came three bytes after B2's on the line.
  EXPECT_NEAR(static_cast<double>(log[2].Us - log[1].Us), 3 * 1e6 / 960, 2);
}

TEST(CtlsimCore, AfterABurstTheReadTimesKeepTheSendersGap) {
  // A paced sender whose writer woke late sends 20 filler bytes at once,
  // then one byte per slot, with commands whose CRs leave exactly 480
  // slots (500 ms) apart. The line model spreads the burst and then
  // catches up by 1/32 of a slot a byte, so its stamps of the two CRs
  // stand up to 1/32 closer than they were sent: a "never early" check on
  // them would call the second command early. The read times keep the
  // sender's gap.
  ControllerSim sim({}, T0);
  const std::string burst(20, '\0');
  Feed(sim, burst, T0);
  for (int k = 1; k <= 600; ++k) {
    const char b = k == 49 ? 'A' : k == 529 ? 'B' : (k == 50 || k == 530) ? '\r' : '\0';
    Feed(sim, std::string(1, b), T0 + k * 1'000'000 / 960);
  }
  sim.Advance(T0 + 2'000'000);
  const auto log = sim.TakeLog();
  ASSERT_EQ(log.size(), 2u);
  const std::int64_t sent = 480 * 1'000'000 / 960;
  EXPECT_NEAR(static_cast<double>(log[1].ReadUs - log[0].ReadUs), static_cast<double>(sent), 1);
  const std::int64_t stamped = log[1].Us - log[0].Us;
  EXPECT_LT(stamped, sent - 1'000'000 / 960) << "the stamps alone would call B early";
  EXPECT_GE(stamped, sent * 31 / 32 - 1) << "never more than the receiver's 1/32 rate error";
}

TEST(CtlsimCore, AHeldUpDeliveryOfABusyLineDoesNotStampLaterBytesLate) {
  // A paced sender keeps the line busy, one byte per slot, with a CR every
  // 100 slots; each byte is read 20 us after it was sent, but for 45 ms
  // (slots 301..343) the delivery is held up, as a pty's is when the
  // kernel's worker does not run, and those bytes come in one read at the
  // end. The line carried them meanwhile: every CR, in the stall and after
  // it, is stamped within a slot of its sending.
  ControllerSim sim({}, T0);
  constexpr int Bytes = 1920;
  auto sent_us = [](int k) { return T0 + std::int64_t{k} * 1'000'000 / 960; };
  auto byte_at = [](int k) { return k % 100 == 20 ? '\r' : k % 100 == 19 ? 'A' : '\0'; };
  std::string held;
  for (int k = 0; k < Bytes; ++k) {
    if (k > 300 && k <= 343) {
      held += byte_at(k);
      if (k == 343) Feed(sim, held, sent_us(k) + 20);
      continue;
    }
    Feed(sim, std::string(1, byte_at(k)), sent_us(k) + 20);
  }
  sim.Advance(sent_us(Bytes) + 1'000'000);
  const auto log = sim.TakeLog();
  ASSERT_EQ(log.size(), static_cast<std::size_t>(Bytes / 100));
  for (std::size_t i = 0; i < log.size(); ++i) {
    const std::int64_t sent = sent_us(static_cast<int>(i) * 100 + 20);
    EXPECT_NEAR(static_cast<double>(log[i].Us - sent), 0.0, 1'000'000.0 / 960) << "the CR sent at slot " << i * 100 + 20;
  }
}

TEST(CtlsimCore, AnIdleLineTakesTheNextByteWhenItComes) {
  ControllerSim sim({}, T0);
  Feed(sim, "R0001\r", T0 + 500'000);
  sim.Advance(T0 + 2'000'000);
  auto log = sim.TakeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NEAR(static_cast<double>(log[0].Us - (T0 + 500'000)), 5 * 1e6 / 960, 2);
}

TEST(CtlsimCore, AnswersGWithTheConfiguredIdentification) {
  CtlsimConfig config;
  config.HardwareType = 3;
  config.HardwareVersion = 12;
  config.VersionDigits = 2;
  ControllerSim sim(config, T0);
  Feed(sim, Frame("G405") + Frame(""), T0);
  sim.Advance(T0 + 1'000'000);
  EXPECT_EQ(sim.TakeOutput(), "G30C\r");
  EXPECT_EQ(sim.state().TimecodeInput, 0);
  EXPECT_EQ(sim.state().Tolerance, 5);
  EXPECT_EQ(sim.TakeLog().size(), 1u) << "the empty frame is no command";
}

TEST(CtlsimCore, ProjectorStateFollowsTheCommands) {
  ControllerSim sim({}, T0);
  std::string bytes = Frame("H00012") + Frame("I00032") +  // A on; A dark (advances), B on
                      Frame("P20C") + "O30C\r\r" + "O4\rO5\r\r" + Frame("M0077") + Frame("S0004") + Frame("K000812") +
                      Frame("J00105A") + Frame("\\0002") + Frame("N05") + Frame("Y10102");
  Feed(sim, bytes, T0);
  sim.Advance(T0 + 5'000'000);
  const CtlsimState& s = sim.state();
  EXPECT_EQ(s.Lamps, 0x0012);  // B from the dissolve, E from the fade
  EXPECT_EQ(s.Slides[0], 1);
  EXPECT_EQ(s.Slides[1], 0);
  EXPECT_EQ(s.Slides[2], 12);
  EXPECT_EQ(s.Slides[3], 12);
  EXPECT_EQ(s.Slides[4], 0);
  EXPECT_EQ(s.Level[4], 100);
  EXPECT_EQ(s.Relays, 0x0077);
  EXPECT_EQ(s.Snap, 0x0004);
  EXPECT_EQ(s.Pulse, 0x0008);
  EXPECT_EQ(s.Estb, 0x0002);
  EXPECT_EQ(s.FreeRate, 5);
  EXPECT_EQ(s.Telegrams, 1u);
  EXPECT_EQ(s.Unknown, 0u);
  Feed(sim, std::string("Q\r") + std::string(478, '\0'), T0 + 6'000'000);
  sim.Advance(T0 + 7'000'000);
  EXPECT_TRUE(sim.state().Released);
  EXPECT_EQ(sim.state().Lamps, 0);
}

TEST(CtlsimCore, TimecodeGenerationStepsTheClock) {
  ControllerSim sim({}, T0);
  Feed(sim, Frame("T0000C8"), T0);  // from 200 steps (10 s)
  sim.Advance(T0 + 20'000);
  std::string out = sim.TakeOutput();
  EXPECT_EQ(out, "Z00064\r") << "the time at once";
  std::int64_t start = sim.TakeLog().at(0).Us;
  sim.Advance(start + 1'000'500);  // one second: 20 steps and a Z
  out = sim.TakeOutput();
  EXPECT_EQ(out, std::string(20, '.') + "Z0006E\r");
  EXPECT_EQ(sim.state().ClockSteps, 220);
  Feed(sim, Frame("TFFFFF"), start + 1'010'000);
  sim.Advance(start + 3'000'000);
  EXPECT_FALSE(sim.state().ClockRunning);
  EXPECT_LE(sim.TakeOutput().size(), 1u) << "at most the step before the stop";
}

TEST(CtlsimCore, TapeStartsLaterWithSecondsReplies) {
  CtlsimConfig config;
  config.Clock = CtlsimConfig::ClockMode::Tape;
  config.TapeStart = 1200;  // one minute
  config.TapeDelayUs = 500'000;
  config.ZInSeconds = true;
  ControllerSim sim(config, T0);
  sim.Advance(T0 + 499'000);
  EXPECT_EQ(sim.TakeOutput(), "");
  sim.Advance(T0 + 500'000 + 1'000'000);
  EXPECT_EQ(sim.TakeOutput(), "Z003C\r" + std::string(20, '.') + "Z003D\r");
}

TEST(CtlsimCore, TapeStopsAfterItsTimeAndTheTimeCodeEnds) {
  CtlsimConfig config;
  config.Clock = CtlsimConfig::ClockMode::Tape;
  config.TapeStart = 200;         // 10 s
  config.TapeStopUs = 1'000'000;  // plays for one second
  ControllerSim sim(config, T0);
  sim.Advance(T0 + 1'000'000);
  EXPECT_EQ(sim.TakeOutput(), "Z00064\r" + std::string(20, '.') + "Z0006E\r");
  EXPECT_FALSE(sim.state().ClockRunning);
  EXPECT_EQ(sim.state().ClockSteps, 220);
  sim.Advance(T0 + 3'000'000);
  EXPECT_EQ(sim.TakeOutput(), "") << "nothing after the stop";
  EXPECT_EQ(sim.NextDue(), INT64_MAX);
}

TEST(CtlsimCore, MemoryDirectory) {
  for (auto [type, request, slots] : {std::tuple{8, "XFFFC", 4}, std::tuple{3, "XFFFE", 3}}) {
    CtlsimConfig config;
    config.HardwareType = static_cast<std::uint8_t>(type);
    ControllerSim sim(config, T0);
    Feed(sim, std::string(request) + "\r", T0);
    sim.Advance(T0 + 100'000);
    std::string out = sim.TakeOutput();
    ASSERT_EQ(out.size(), 1u + 62u * static_cast<unsigned>(slots));
    EXPECT_EQ(out[0], 16 - slots);
    for (int j = 0; j < slots; ++j) {
      std::string e = out.substr(1 + 62 * static_cast<std::size_t>(j), 62);
      EXPECT_EQ(e.substr(14, 4), "   0");  // positions 15-18: cues
      EXPECT_EQ(e.substr(18, 6), " Cues ");
      EXPECT_EQ(e.substr(39, 3), "ext");  // positions 40-42
      EXPECT_EQ(e.substr(53, 4), e.substr(57, 4)) << "both address copies agree";
    }
  }
}

TEST(CtlsimCore, UploadLinesAreCheckedAndAcknowledged) {
  CtlsimConfig config;
  ControllerSim sim(config, T0);
  std::string lines =
      "X3939\r"
      ":1E0000B102AAAA55AA025554AA5502AAAA018002AAAA55AA025554AA550281000C309D\r"
      ":0F0000B002AAAA55AA025554AA5502AAAA05A047\r"
      ":0F0000B002AAAA55AA025554AA5502AAAA05A048\r"  // wrong checksum
      ":0F0000B002AAAA55AA025554AA5502AAAA05A0\r"    // short
      ":00000001FF\r";
  Feed(sim, lines, T0);
  sim.Advance(T0 + 1'000'000);
  EXPECT_EQ(sim.TakeOutput(), "YYNNY");
  EXPECT_EQ(sim.state().UploadSlot, 1);
  EXPECT_EQ(sim.state().UploadLinesTaken, 3u);
  EXPECT_EQ(sim.state().UploadLinesRefused, 2u);
}

TEST(CtlsimCore, AnUploadInTheOtherFamilysFormatIsRefusedLineByLine) {
  struct Case {
    std::uint8_t type;
    const char* upload;  // the opening, the write-enable line, the end line
  };
  for (const Case& c : {Case{7, "X3838\r:0A0000B003AAD55555AAAAA0D555FC\r:00000001FF\r"},
                        Case{8, "X3838\r:0A0000B003AAD55555AAAAA0D555FC\r:00000001FF\r"},
                        Case{3, "X3939\r:0F0000B002AAAA55AA025554AA5502AAAA05A047\r:00000001FF\r"}}) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    CtlsimConfig config;
    config.HardwareType = c.type;
    ControllerSim sim(config, T0);
    Feed(sim, c.upload, T0);
    sim.Advance(T0 + 1'000'000);
    EXPECT_EQ(sim.TakeOutput(), "NN");
    EXPECT_EQ(sim.state().UploadLinesRefused, 2u);
    EXPECT_EQ(sim.state().UploadsStored, 0u);
  }
}

// An Intel-HEX line with its checksum.
std::string HexLine(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string line = ":";
  unsigned sum = 0;
  for (std::uint8_t b : bytes) {
    line += digits[b >> 4];
    line += digits[b & 15];
    sum += b;
  }
  std::uint8_t check = static_cast<std::uint8_t>(-static_cast<int>(sum & 0xFF));
  line += digits[check >> 4];
  line += digits[check & 15];
  return line;
}

TEST(CtlsimCore, FlashFamilyDirectoryFollowsAnUpload) {
  ControllerSim sim({}, T0);  // type 8
  std::string text = "SHOWNAME  0100 Cues 22-Dec-26  CLK=int  TCT=0R3s";
  std::vector<std::uint8_t> header = {0x36, 0x7F, 0xC0, 0x00, 100, 0, 1, 0, 0, 0};
  header.insert(header.end(), text.begin(), text.end());
  std::string upload =
      "X3939\r"
      ":1E0000B102AAAA55AA025554AA5502AAAA018002AAAA55AA025554AA550300800C309D\r" +
      HexLine(header) + "\r:00000001FF\r" + "XFFFC\r";
  Feed(sim, upload, T0);
  sim.Advance(T0 + 2'000'000);
  std::string out = sim.TakeOutput();
  ASSERT_EQ(out.substr(0, 3), "YYY");
  std::string slot3 = out.substr(3 + 1 + 2 * 62, 62);
  EXPECT_EQ(slot3.substr(4, 10), "SHOWNAME  ");
  EXPECT_EQ(slot3.substr(14, 4), " 100");
  EXPECT_EQ(slot3.substr(24, 9), "22-Dec-26");
  EXPECT_EQ(slot3.substr(39, 3), "int");
  EXPECT_EQ(slot3.substr(48, 4), "0R3s");
}

TEST(CtlsimCore, GarbageIsLoggedAndCountedNeverCrashes) {
  ControllerSim sim({}, T0);
  std::string junk;
  for (int i = 1; i < 256; ++i) junk += static_cast<char>(i);
  junk += std::string(5000, 'H') + "\r" + "H12\r" + "PZ00\r" + "T12\r" + ":zz\r";
  Feed(sim, junk, T0);
  sim.Advance(T0 + 60'000'000);
  EXPECT_GE(sim.state().Unknown, 5u);
  EXPECT_EQ(sim.state().Lamps, 0);
  EXPECT_NE(sim.StateJson().find("\"unknown\":"), std::string::npos);
}

TEST(CtlsimCore, LfEndsACommandAsCrDoes) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* replies;
  };
  const Case cases[] = {
      {"CR LF, then CR", "G400\r\nG400\r", "G8068\rG8068\r"},
      {"LF alone", "G400\nG405\n", "G8068\rG8068\r"},
      {"LF CR between", "G400\n\rG400\r", "G8068\rG8068\r"},
  };
  for (const Case& c : cases) {
    ControllerSim sim({}, T0);
    Feed(sim, c.bytes, T0);
    sim.Advance(T0 + 1'000'000);
    EXPECT_EQ(sim.TakeOutput(), c.replies) << c.what;
    auto log = sim.TakeLog();
    ASSERT_EQ(log.size(), 2u) << c.what;
    for (const auto& l : log) EXPECT_EQ(l.Text.find('\n'), std::string::npos) << c.what;
    EXPECT_EQ(sim.state().Unknown, 0u) << c.what;
  }
}

TEST(CtlsimCore, AFloodFillsTheReceiveBufferAndTheRestIsDroppedAndCounted) {
  ControllerSim sim({}, T0);
  // Far more than the line takes in hours, handed over at once, then a
  // command: the buffer keeps only its share of the flood.
  const std::string flood(1'000'000, 'x');
  Feed(sim, flood, T0);
  Feed(sim, "\rG400\r", T0 + 1000);
  EXPECT_EQ(sim.state().Dropped, flood.size() + 6 - ReceiveBufferBytes);
  // The buffer is through at the line rate within seconds...
  const std::int64_t through = T0 + static_cast<std::int64_t>(ReceiveBufferBytes + 10) * 1'000'000 / 960;
  sim.Advance(through);
  // ...and the log notes the dropped bytes once the flood has ended.
  auto log = sim.TakeLog();
  std::uint64_t noted = 0;
  for (const auto& l : log) noted += l.Dropped;
  EXPECT_EQ(noted, sim.state().Dropped);
  EXPECT_NE(sim.StateJson().find("\"dropped\":" + std::to_string(sim.state().Dropped)), std::string::npos);

  // A command sent now (after a CR that ends the garbage) is answered at
  // the line rate again.
  Feed(sim, "\rG400\r", through + 1000);
  sim.Advance(through + 1'000'000);
  EXPECT_EQ(sim.TakeOutput(), "G8068\r");
}

}  // namespace
}  // namespace lumora
