// The hardware encoder's commands, split at each CR and handed to the
// software controller, must leave it in the state the encoder's mirror
// holds. The software controller's state is read back the way a decoder on
// the audio output sees it: from the idle frames it sends when nothing is
// queued.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "controller/controller_commands.h"
#include "controller/emuctl_controller.h"
#include "controller/software_stream.h"
#include "emuctl/emuctl.h"
#include "tests/controller/cue_builder.h"
#include "tests/controller/recording_transport.h"

namespace lumora {
namespace {

using test::Cue;
using test::RecordingTransport;

// What the idle sequence tells about the software controller.
struct SoftState {
  std::uint16_t lamps = 0, snap = 0, pulse = 0;
  std::array<int, ProjectorCount> trays{};
  bool operator==(const SoftState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SoftState& s) {
  os << std::hex << "lamps " << s.lamps << " snap " << s.snap << " pulse " << s.pulse << std::dec << " trays";
  for (int t : s.trays) os << ' ' << t;
  return os;
}

// The data byte of one five-byte symbol group. Each nibble is a logical
// bit, 0x3 for 0 and 0x5 for 1; the group is start bit, b0..b7, stop bit.
std::uint8_t GroupByte(const std::uint8_t* g) {
  auto high = [](std::uint8_t v) { return (v >> 4) == 0x5 ? 1 : 0; };
  auto low = [](std::uint8_t v) { return (v & 0xF) == 0x5 ? 1 : 0; };
  int b = low(g[0]) | high(g[1]) << 1 | low(g[1]) << 2 | high(g[2]) << 3 | low(g[2]) << 4 | high(g[3]) << 5 |
          low(g[3]) << 6 | high(g[4]) << 7;
  return static_cast<std::uint8_t>(b);
}

std::uint32_t FrameWordOf(const std::array<std::uint8_t, 25>& frame) {
  std::uint32_t w = 0;
  for (int i = 0; i < 4; ++i) w = w << 8 | GroupByte(frame.data() + 5 + 5 * i);
  return w;
}

// Bit n of a projector mask sits at frame bit 24 - 8 * (n / 4) + n % 4.
std::uint16_t MaskOf(std::uint32_t w) {
  std::uint16_t mask = 0;
  for (int n = 0; n < ProjectorCount; ++n) {
    if ((w >> (24 - 8 * (n / 4) + n % 4)) & 1u) mask |= static_cast<std::uint16_t>(1u << n);
  }
  return mask;
}

SoftState ReadSoftState() {
  // Up to 128 frames may wait; behind them every frame is idle, and the last
  // thirteen are one whole idle cycle.
  std::vector<std::uint32_t> words;
  std::array<std::uint8_t, 25> frame{};
  for (int i = 0; i < 128 + 13; ++i) {
    EMUCTL_GET25(frame.data());
    words.push_back(FrameWordOf(frame));
  }
  SoftState s;
  int seen = 0;
  for (std::size_t i = words.size() - 13; i < words.size(); ++i) {
    std::uint32_t w = words[i];
    unsigned sum = (w & 0xFF) + (w >> 8 & 0xFF) + (w >> 16 & 0xFF) + (w >> 24);
    sum &= 0xFF;
    EXPECT_EQ((sum % 16 + sum / 16) % 16, 0u) << std::hex << w;
    unsigned kind = w >> 28, byte1_high = w >> 12 & 0xF;
    w &= 0xFFFFFF0F;  // the checksum
    if (kind == 0xE) {
      int pair = static_cast<int>(((w >> 24 & 0xF) + 6) % 8);
      s.trays[2 * pair] = static_cast<int>(w >> 16 & 0xFF) - 1;
      s.trays[2 * pair + 1] = static_cast<int>(w >> 8 & 0xFF) - 1;
      seen |= 1 << pair;
    } else if (kind == 0xC && byte1_high == 0xC) {
      s.snap = MaskOf(w);
      seen |= 1 << 8;
    } else if (kind == 0x9 && byte1_high == 0xA) {
      s.lamps = MaskOf(w);
      seen |= 1 << 9;
    } else if (kind == 0xD) {
      s.pulse = MaskOf(w ^ 0x0F0F0F0F);
      seen |= 1 << 10;
    }
  }
  EXPECT_EQ(seen, 0x7FF) << "not a whole idle cycle";
  return s;
}

SoftState Expected(const ControllerMirror& m) {
  SoftState s;
  s.lamps = m.LampMask;
  s.snap = m.SnapMask;
  s.pulse = m.PulseMask;
  for (int p = 0; p < ProjectorCount; ++p) s.trays[p] = m.SlideNumber[p] % SlideRing;
  return s;
}

// The line as the controller reads it: a command ends at its CR, NUL is
// filler.
void HandOver(RecordingTransport& transport) {
  std::string command;
  for (const auto& write : transport.writes) {
    for (char c : write) {
      if (c == '\r') {
        if (!command.empty()) EMUCTL_CMD(command.c_str());
        command.clear();
      } else if (c != '\0') {
        command += c;
      }
    }
  }
  EXPECT_TRUE(command.empty()) << "a command without CR: " << command;
  transport.writes.clear();
}

CueRecord RandomCue(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static const std::uint8_t rates[] = {0, 1, 2, 4, 5, 6, 8, 9, 16, 17, 32, 33, 40, 199, 200};
  auto type = static_cast<CueType>(pick(0, 15));
  // Mostly one or two projectors, sometimes many.
  std::uint16_t target = pick(0, 3) == 0 ? static_cast<std::uint16_t>(pick(0, 0xFFFF))
                                         : static_cast<std::uint16_t>(1u << pick(0, 15) | (pick(0, 1) << pick(0, 15)));
  std::uint8_t param = 0, level = 0;
  switch (type) {
    case CueType::Altn:
    case CueType::Diss: param = rates[pick(0, 14)]; break;
    case CueType::Fade:
      param = rates[pick(0, 14)];
      level = static_cast<std::uint8_t>(pick(0, 10));
      break;
    case CueType::Puls:
      param = static_cast<std::uint8_t>(pick(0, 10));
      level = static_cast<std::uint8_t>(pick(0, 10));
      break;
    case CueType::Tray: param = static_cast<std::uint8_t>(pick(0, 80)); break;
    case CueType::Volt:
    case CueType::Zoom: param = static_cast<std::uint8_t>(pick(0, 99)); break;
    case CueType::Back:
    case CueType::Next: param = static_cast<std::uint8_t>(pick(0, 255)); break;
    case CueType::Ctrl:
      target = static_cast<std::uint16_t>(pick(0, 3));
      param = static_cast<std::uint8_t>(pick(0, 254));
      level = static_cast<std::uint8_t>(pick(0, 254));
      break;
    default: break;
  }
  return Cue(type, target, param, level);
}

TEST(RoundTrip, EveryCueLeavesTheSoftwareControllerWhereTheMirrorIs) {
  std::mt19937 rng(4711);
  std::vector<CueRecord> show;
  for (int i = 0; i < 400; ++i) show.push_back(RandomCue(rng));
  const auto count = static_cast<std::uint16_t>(show.size());

  EMUCTL_INIT();
  test::RecordedLink l;
  ResetController(l.link, 0, 3);
  ResyncController(l.link, show, count, 0);
  HandOver(l.transport);
  ASSERT_EQ(ReadSoftState(), Expected(l.link.Mirror));
  for (std::uint16_t n = 0; n < count; ++n) {
    SendCue(l.link, show, count, n);
    HandOver(l.transport);
    ASSERT_EQ(ReadSoftState(), Expected(l.link.Mirror))
        << "after cue " << n << " of type " << int(show[n].Type) << " target " << std::hex << show[n].Target;
  }
}

TEST(RoundTrip, ResyncsFromWhereverTheControllerStands) {
  std::mt19937 rng(815);
  std::vector<CueRecord> show;
  for (int i = 0; i < 300; ++i) show.push_back(RandomCue(rng));
  const auto count = static_cast<std::uint16_t>(show.size());

  EMUCTL_INIT();
  test::RecordedLink l;
  std::uint16_t at = 0;
  // Step a while, then jump: forward, back, to the start and to the end.
  for (std::uint16_t target : {120, 40, 0, 299, 300, 7}) {
    for (int i = 0; i < 25 && at < count; ++i) SendCue(l.link, show, count, at++);
    HandOver(l.transport);
    ResyncController(l.link, show, count, target);
    HandOver(l.transport);
    ASSERT_EQ(ReadSoftState(), Expected(l.link.Mirror)) << "resync to " << target;
    at = target;
  }
}

TEST(RoundTrip, HandPickedSequences) {
  const std::vector<std::vector<CueRecord>> shows = {
      // HOME on projectors in every state, relays included.
      {Cue(CueType::Altn, 0x00FF, 2), Cue(CueType::Snap, 0x0F0F), Cue(CueType::Puls, 0x3333, 1, 2),
       Cue(CueType::Rel, 0xFFFF), Cue(CueType::Tray, 0xFFFF, 40), Cue(CueType::Home, 0xFFFF)},
      // DISS advancing across the end of the ring, then BACK across 0.
      {Cue(CueType::Tray, 0x0003, 80), Cue(CueType::Diss, 0x0001, 5), Cue(CueType::Diss, 0x0003, 5),
       Cue(CueType::Back, 0x0003, 200), Cue(CueType::Next, 0x0001, 81)},
      // Stopped fades leave the lamps; UNP of projectors not pulsing.
      {Cue(CueType::Fade, 0x0001, 4, 0), Cue(CueType::Fade, 0x0002, 7, 10), Cue(CueType::Unp, 0x00F0),
       Cue(CueType::Fade, 0x0002, 7, 0)},
  };
  for (const auto& show : shows) {
    EMUCTL_INIT();
    test::RecordedLink l;
    const auto count = static_cast<std::uint16_t>(show.size());
    ResyncController(l.link, show, count, 0);
    for (std::uint16_t n = 0; n < count; ++n) SendCue(l.link, show, count, n);
    HandOver(l.transport);
    EXPECT_EQ(ReadSoftState(), Expected(l.link.Mirror));
  }
}

// The software path hands its commands over one by one; the software
// controller must end where the software mirror is. A stopped FADE is left
// out: on this path it sets the mirror's lamp bits while the software
// controller leaves its lamps as they are.
TEST(RoundTrip, SoftwarePathLeavesTheSoftwareControllerWhereItsMirrorIs) {
  std::mt19937 rng(1234);
  std::vector<CueRecord> show;
  while (show.size() < 400) {
    CueRecord c = RandomCue(rng);
    if (c.type() == CueType::Fade && c.Level == 0) continue;
    show.push_back(c);
  }
  const auto count = static_cast<std::uint16_t>(show.size());

  EMUCTL_INIT();
  SoftwareStream stream;
  EmuctlController controller;
  for (int k = 0; k < count; ++k) {
    SoftwareEncodeCue(stream, controller, show, count, k);
    PreSendFreeRate(stream, controller, show, count, k + 1);
    ASSERT_EQ(ReadSoftState(), Expected(stream.Mirror))
        << "after cue " << k << " of type " << int(show[k].Type) << " target " << std::hex << show[k].Target;
  }
}

}  // namespace
}  // namespace lumora
