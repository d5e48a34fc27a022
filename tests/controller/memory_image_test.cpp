// The controller memory's data forms: directory replies, packed records,
// the header block and the upload lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/memory_image.h"
#include "controller/scramble_table.h"

namespace lumora {
namespace {

// One directory entry of 62 characters as a controller sends it.
std::string Entry(char first, const std::string& name, int cues, const std::string& tct, const std::string& a,
                  const std::string& b) {
  char buf[80];
  // The widths add up to 62 characters. Precision cuts the strings, so an overlong name cannot
  // shift the fields behind it, but a cue count above 9999 would.
  std::snprintf(buf, sizeof buf, "%c   %-10.10s%4d Cues 01-Jan-26  CLK=int  TCT=%3.3ss %4.4s%4.4s ", first,
                name.c_str(), cues, tct.c_str(), a.c_str(), b.c_str());
  return buf;
}

// Adds up the hex byte pairs after the colon, the closing checksum byte included, so a well-formed
// line gives 0: ":00000001FF" sums to 0x100, whose low byte is 0.
unsigned Checksum(const std::string& line) {
  unsigned sum = 0;
  for (std::size_t i = 1; i + 1 < line.size(); i += 2) sum += std::stoul(line.substr(i, 2), nullptr, 16);
  return sum & 0xFF;
}

TEST(MemoryDirectory, ThreeSlotsFromA0DReplyWithClockStepsDropped) {
  std::string entries = Entry('1', "SHOW", 12, "0R3", "0100", "0100") + Entry('2', "", 0, "  1", "5500", "5500") +
                        Entry('3', "", 0, "  1", "AA00", "AA00");
  // Three entries of 62 characters, the length that goes with the count byte 0x0D; 0x0C goes with
  // four entries.
  ASSERT_EQ(entries.size(), 186u);
  // Clock steps may fall between the characters; they are not counted.
  std::string reply = "\x0D" + entries.substr(0, 40) + ".,." + entries.substr(40);
  DirectoryReply r = CollectDirectoryReply(reply);
  EXPECT_EQ(r.SlotCount, 3);
  MemoryDirectory d;
  ASSERT_TRUE(ParseDirectory(r, 3, d));
  EXPECT_EQ(d.SlotCount, 3);
  EXPECT_EQ(d.SlotStart[0], 0x0100);
  // Type 3 packs a cue in 7 bytes and keeps two records back: 0x5400 is 21504 bytes, 3072 records,
  // so 3070 cues. The last slot has no successor and is measured up to 0xFFFF.
  EXPECT_EQ(d.MaxCues[0], (0x5500 - 0x0100) / 7 - 2);
  EXPECT_EQ(d.MaxCues[2], (0xFFFF - 0xAA00) / 7 - 2);
  EXPECT_EQ(d.MaxCues[3], 0);
  auto row = DirectoryRow(d, 0);
  EXPECT_EQ(row[0], "1");
  // The entry's name field is ten wide, the row shows eight columns of it.
  EXPECT_EQ(row[1], "SHOW    ");
  EXPECT_EQ(row[2], "  12");
  EXPECT_EQ(row[3], "01-Jan-26");
  EXPECT_EQ(row[4], "int ");
  EXPECT_EQ(row[5], "0.3s") << "the R of 0R3 is shown as a point";
  // Right-aligned to four columns. The padding count is unsigned, so this expression only works
  // for capacities of up to four digits.
  EXPECT_EQ(row[6], std::to_string(d.MaxCues[0]).insert(0, 4 - std::to_string(d.MaxCues[0]).size(), ' '));
}

TEST(MemoryDirectory, FirstByteNoCountThenSecondAndWrongLengths) {
  std::string four;
  for (char c = '1'; c <= '4'; ++c) four += Entry(c, "X", 1, "  2", "0000", "0000");
  EXPECT_EQ(CollectDirectoryReply("\x11\x0C" + four).SlotCount, 4) << "a stray first byte";
  struct Case {
    std::string reply;
    const char* why;
  } cases[] = {
      {"", "nothing"},
      {"\x0C", "count only"},
      {"\x0C" + four.substr(1), "one character short"},
      {"\x0D" + four, "four entries for three slots"},
      {"AB" + four, "no count byte"},
  };
  // ParseDirectory has to refuse each of these without touching its output. The 9 is more than the
  // three or four slots used here, so any overwrite would show.
  for (const Case& c : cases) {
    MemoryDirectory d;
    d.SlotCount = 9;  // a failed read leaves what was there
    EXPECT_FALSE(ParseDirectory(CollectDirectoryReply(c.reply), 8, d)) << c.why;
    EXPECT_EQ(d.SlotCount, 9) << c.why;
  }
}

TEST(MemoryDirectory, DifferingAddressCopiesGiveFFFFAndCapacitiesFromIt) {
  // Flash family: slot 2 has two different copies; its start is 0xFFFF.
  std::string e = Entry('1', "", 0, "  1", "0000", "0000") + Entry('2', "", 0, "  1", "4000", "4000") +
                  Entry('3', "", 0, "  1", "8000", "8001") + Entry('4', "", 0, "  1", "C000", "C000");
  MemoryDirectory d;
  ASSERT_TRUE(ParseDirectory(CollectDirectoryReply("\x0C" + e), 8, d));
  // A start address counts only when both copies in the entry agree; 8000 against 8001 does not.
  EXPECT_EQ(d.SlotStart[2], 0xFFFF);
  // For type 8 the distance between starts is not divided by a record size, unlike type 3: 0x4000
  // - 2 is 16382.
  EXPECT_EQ(d.MaxCues[0], 0x4000 - 2);
  EXPECT_EQ(d.MaxCues[1], 0) << "0xBFFD is negative as a signed capacity";
  // C000 - FFFF wraps to 0xC001 as unsigned 16 bits, which is negative as
  // a signed capacity: shown as 0.
  EXPECT_EQ(d.MaxCues[2], 0);
  EXPECT_EQ(d.MaxCues[3], 0x3FFF - 2);
}

TEST(MemoryPacking, SevenAndTenByteRecords) {
  CueRecord c = BlankCue();
  c.Type = 2;
  c.Time = 0x012345;
  c.Target = 0xA005;
  c.Param = 0x10;
  c.Level = 3;
  c.Flags = WaitMark;
  std::uint8_t seven[7];
  PackCue(c, 3, seven);
  // Level 3 and type 2 share the first byte as 0x32. The time follows low byte first, its top part
  // being the 1 in 0x21, then the param and the target, low byte first.
  EXPECT_EQ(std::vector<std::uint8_t>(seven, seven + 7),
            (std::vector<std::uint8_t>{0x32, 0x45, 0x23, 0x21, 0x10, 0x05, 0xA0}));
  std::uint8_t ten[10];
  PackCue(c, 8, ten);
  // The long form gives each field whole bytes: four for the time, two for the target, then type,
  // param, level and flags.
  EXPECT_EQ(std::vector<std::uint8_t>(ten, ten + 10),
            (std::vector<std::uint8_t>{0x45, 0x23, 0x01, 0x00, 0x05, 0xA0, 2, 0x10, 3, 1}));
  CueRecord ctrl = BlankCue();
  ctrl.Type = static_cast<std::uint8_t>(CueType::Ctrl);
  ctrl.Target = 2;  // protocol index
  ctrl.Param = 0x12;
  ctrl.Level = 0x34;
  PackCue(ctrl, 3, seven);
  // A CTRL cue is laid out differently: the protocol index takes the upper half of the first byte,
  // where other cues have the level. Level and param move to the target's two bytes, since 0x34
  // would not fit in half a byte.
  EXPECT_EQ(seven[0], 0x2A);
  EXPECT_EQ(seven[5], 0x34);
  EXPECT_EQ(seven[6], 0x12);
}

TEST(MemoryUpload, LineCountsByFamilyAndShowSize) {
  struct Case {
    int cues;
    std::uint16_t type;
    int blocks;
  } cases[] = {{0, 8, 0}, {0, 3, 0}, {100, 8, 16}, {100, 3, 11}, {64, 8, 10}, {1, 3, 1}};
  HeaderFields h;
  for (const Case& c : cases) {
    std::vector<CueRecord> records(static_cast<std::size_t>(c.cues + 1), BlankCue());
    EXPECT_EQ(UploadBlocks(c.cues, c.type), c.blocks);
    auto lines = UploadLines(records, c.cues, c.type, h, 1);
    int data = 0;
    for (const auto& l : lines) {
      data += l.Data ? 1 : 0;
      if (l.Text[0] == ':') {
        EXPECT_EQ(Checksum(l.Text), 0u) << l.Text;
      }
    }
    // One data line more than UploadBlocks says, because the record ahead of the cues is sent too;
    // that is why even an empty show has one. The header line is not marked as data.
    EXPECT_EQ(data, c.blocks + 1) << c.cues << " cues, type " << c.type;
    // Opening, erase (flash) and enable, data, header, end.
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(c.blocks + 1 + (FlashFamily(c.type) ? 5 : 4)));
    EXPECT_EQ(lines.back().Text, ":00000001FF");
  }
}

TEST(MemoryUpload, EmptyShowSendsOneLineHoldingTheBlankRecord) {
  CueRecord blank = BlankCue();
  HeaderFields h;
  h.SlotStart = 0x5500;
  auto lines = UploadLines(std::span(&blank, 1), 0, 3, h, 1);
  ASSERT_EQ(lines[0].Text, "X3838");
  ASSERT_EQ(lines[1].Text, ":0A0000B003AAD55555AAAAA0D555FC");
  const std::string& data = lines[2].Text;
  ASSERT_TRUE(lines[2].Data);
  // Length 0x40, the slot's start address 0x5500 and record type 00. With the colon that is nine
  // characters, so the data begins at offset 9.
  EXPECT_EQ(data.substr(0, 9), ":40550000");
  // An all-zero block goes out as the scramble table itself.
  for (std::size_t i = 0; i < 64; ++i)
    EXPECT_EQ(std::stoul(data.substr(9 + 2 * i, 2), nullptr, 16), ScrambleTable[i]) << i;
  EXPECT_EQ(lines[3].Text.substr(0, 9), ":378A4000") << "slot 1's header place";
}

TEST(MemoryUpload, FlashLinesAddressesAndEraseSector) {
  std::vector<CueRecord> records(8, BlankCue());
  HeaderFields h;
  for (int slot = 0; slot < 4; ++slot) {
    auto lines = UploadLines(records, 7, 7, h, slot);
    EXPECT_EQ(lines[0].Text, "X3939");
    // Each group of four is two bytes that add up to 0x38, so the line's sum stays the same while
    // the first byte rises by 8 per slot.
    EXPECT_EQ(lines[1].Text.substr(60, 4), std::string("2018281030083800").substr(4 * slot, 4));
    EXPECT_EQ(lines[1].AckLimitMs, 2000);
    EXPECT_EQ(lines[3].Text.substr(0, 9), ":40000000");
    EXPECT_EQ(lines[4].Text.substr(0, 9), ":40004000");
    EXPECT_EQ(lines[5].Text.substr(0, 9), ":40008000");
    EXPECT_EQ(lines[6].Text.substr(0, 9), ":367FC000");
  }
}

TEST(MemoryHeader, TextAndBlock) {
  HeaderFields h;
  h.ShowName = HeaderShowName("/home/u/shows/LONGSHOWNAME.LMR");
  h.CueCount = 100;
  h.ClockInternal = true;
  h.TcTolerance = 0;
  h.Date = HeaderDate(3, 12, 2026);
  h.SlotStart = 0x4000;
  // The name loses its folder and extension and is cut to ten characters. Tolerance 0 is written
  // as 0R3, and the start address appears twice, as ParseDirectory expects.
  EXPECT_EQ(HeaderText(h), "LONGSHOWNA0100 Cues 03-Dec-26  CLK=int  TCT=0R3s40004000");
  EXPECT_EQ(HeaderText(h).size(), HeaderTextSize);
  // The dot in the folder name must not be taken for the start of the extension.
  h.ShowName = HeaderShowName("a.b/DEMO.LMR");
  h.TcTolerance = 12;
  h.ClockInternal = false;
  EXPECT_EQ(HeaderText(h), "DEMO      0100 Cues 03-Dec-26  CLK=ext  TCT= 12s40004000");
  auto b = HeaderBlock(h);
  EXPECT_EQ(b[0], 100);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 0);
  EXPECT_EQ(b[3], 12);
  // The text starts at byte 6 and is 56 characters long, so it ends at byte 61, just before the
  // closing 0 and X.
  EXPECT_EQ(b[6], 'D');
  EXPECT_EQ(b[62], 0);
  EXPECT_EQ(b[63], 'X');
}

TEST(MemoryTexts, ThreeLanguages) {
  EXPECT_STREQ(NoResponseText(UiLanguage::German), "Die Hardware meldet sich nicht !");
  EXPECT_STREQ(NoResponseText(UiLanguage::Dutch), "De hardware meldt zich niet !");
  EXPECT_STREQ(TransmissionErrorText(UiLanguage::English), "Data transmission error !\rPlease try again.");
  // The number appears as passed, so a caller holding a slot index from 0 must add one first.
  EXPECT_EQ(OverwriteSlotQuestion(2), "Wollen Sie den Speicher Nr. 2 überschreiben ?");
}

}  // namespace
}  // namespace lumora
