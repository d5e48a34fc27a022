/*
 * Converts between the show in memory and what the controller's memory functions send and receive.
 * On the way in, CollectDirectoryReply strips the raw bytes, ParseDirectory turns them into slots
 * with their capacities, and DirectoryRow cuts the table columns. On the way out, PackShow lays
 * the cues into blocks, HeaderBlock describes the show, and UploadLines wraps both into hex lines
 * in sending order. The hardware type decides the record size, the slot layout and the line
 * format, so both directions must be given the same type.
 */
#include "controller/memory_image.h"

#include <cstdio>

#include "base/hex_digits.h"
#include "controller/scramble_table.h"

namespace lumora {

namespace {

// Four hex digits; -1 when any is not one.
long Hex4(std::string_view s) {
  long v = 0;
  for (char c : s) {
    int d = HexDigitValue(c);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// Callers pass one byte at a time, and the high digit comes first.
void AppendHex(std::string& s, unsigned v) {
  s += HexDigit(v >> 4);
  s += HexDigit(v);
}

std::string Hex4Text(std::uint16_t v) {
  std::string s;
  AppendHex(s, v >> 8);
  AppendHex(s, v & 0xFF);
  return s;
}

// Two records fewer than fit between the addresses. The result is negative for a tiny span, 7 / 7
// - 2 = -1 for example, which ParseDirectory turns into 0.
std::int16_t Capacity(std::uint16_t from, std::uint16_t to, int divisor) {
  auto span = static_cast<std::uint16_t>(to - from);
  return static_cast<std::int16_t>(span / divisor - 2);
}

}  // namespace

bool FlashFamily(std::uint16_t hardware_type) { return hardware_type == 7 || hardware_type == 8; }

// Must equal the number of bytes PackCue writes for the same type, as PackShow steps through its
// buffer by it.
std::size_t PackedRecordSize(std::uint16_t hardware_type) { return FlashFamily(hardware_type) ? 10 : 7; }

DirectoryReply CollectDirectoryReply(std::string_view received) {
  DirectoryReply r;
  if (received.size() > MaxDirectoryBytes) received = received.substr(0, MaxDirectoryBytes);
  if (received.size() <= 2) return r;
  std::size_t i = 0;
  // The count byte runs backwards: 0x0C means 4 slots and 0x0D means 3. Other values give 0.
  auto count = [](unsigned char b) { return b == 0x0C || b == 0x0D ? 16 - b : 0; };
  r.SlotCount = count(static_cast<unsigned char>(received[i++]));
  // One stray byte ahead of the count is tolerated. If the second is no count either, SlotCount
  // stays 0 and ParseDirectory refuses the reply.
  if (r.SlotCount == 0) r.SlotCount = count(static_cast<unsigned char>(received[i++]));
  for (; i < received.size(); ++i) {
    char c = received[i];
    if (c != ',' && c != '.') r.Entries += c;
  }
  return r;
}

bool ParseDirectory(const DirectoryReply& reply, std::uint16_t hardware_type, MemoryDirectory& dir) {
  // A reply without a slot count byte has 0 slots and is only right when
  // nothing else came; a directory of no slots shows nothing, so it is
  // taken as no reply.
  if (reply.SlotCount == 0 || reply.Entries.size() != static_cast<std::size_t>(reply.SlotCount) * DirectoryEntrySize)
    return false;
  // Filled on the side and copied at the end, so a refused reply leaves the caller's directory
  // untouched.
  MemoryDirectory d;
  d.SlotCount = reply.SlotCount;
  for (int j = 0; j < d.SlotCount; ++j) {
    std::string entry = reply.Entries.substr(static_cast<std::size_t>(j) * DirectoryEntrySize, DirectoryEntrySize);
    long a = Hex4(std::string_view(entry).substr(53, 4));
    long b = Hex4(std::string_view(entry).substr(57, 4));
    // The entry carries its start address twice. Copies that differ, or that hold a character that
    // is no hex digit, give 0xFFFF.
    d.SlotStart[static_cast<std::size_t>(j)] = (a == b && a >= 0) ? static_cast<std::uint16_t>(a) : 0xFFFF;
    // Real dots were dropped as separators by CollectDirectoryReply, so HeaderText writes a
    // tolerance of 0.3 as "0R3"; here the dot comes back for display.
    if (entry[49] == 'R') entry[49] = '.';
    d.SlotText[static_cast<std::size_t>(j)] = entry.substr(0, SlotTextSize);
  }
  const int div = FlashFamily(hardware_type) ? 1 : 7;
  const auto& s = d.SlotStart;
  // A slot ends where the next one starts, and the last one at 0xFFFF. The last is index 3 for the
  // flash family and index 2 otherwise.
  if (FlashFamily(hardware_type)) {
    d.MaxCues[3] = Capacity(s[3], 0xFFFF, div);
    d.MaxCues[2] = Capacity(s[2], s[3], div);
  } else {
    d.MaxCues[2] = Capacity(s[2], 0xFFFF, div);
  }
  // With starts 0x1000 and 0x2000 the span is 4096: 4096 / 7 - 2 = 583 cues, or 4094 with the
  // flash divisor of 1.
  d.MaxCues[1] = Capacity(s[1], s[2], div);
  d.MaxCues[0] = Capacity(s[0], s[1], div);
  for (int j = 0; j < 4; ++j) {
    auto& m = d.MaxCues[static_cast<std::size_t>(j)];
    if (j >= d.SlotCount || m < 0) m = 0;
  }
  dir = d;
  return true;
}

// slot counts from 0. The positions are those of HeaderText moved on by four characters: the cue
// count starts at 11 there and at 15 here.
std::array<std::string, 7> DirectoryRow(const MemoryDirectory& dir, int slot) {
  const std::string& t = dir.SlotText[static_cast<std::size_t>(slot)];
  auto field = [&t](std::size_t from, std::size_t to) {  // positions counted from 1
    // substr throws when it starts behind the end, so a short text gives an empty cell instead.
    if (t.size() < from) return std::string();
    return t.substr(from - 1, to - from + 1);
  };
  char max[16];
  std::snprintf(max, sizeof max, "%4d", dir.MaxCues[static_cast<std::size_t>(slot)]);
  return {field(1, 1), field(5, 12), field(15, 18), field(25, 33), field(40, 43), field(49, 52), max};
}

int UploadBlocks(int cue_count, std::uint16_t hardware_type) {
  if (cue_count <= 0) return 0;
  const int bytes = cue_count * static_cast<int>(PackedRecordSize(hardware_type));
  // Rounds up: with blocks of 64 bytes, 10 cues of 7 bytes make 70 bytes and need 2 blocks.
  return (bytes + static_cast<int>(UploadBlockSize) - 1) / static_cast<int>(UploadBlockSize);
}

// out must have room for PackedRecordSize bytes. The flash record gives each field its own bytes,
// low byte first; the 7-byte record shares bytes between fields.
void PackCue(const CueRecord& c, std::uint16_t hardware_type, std::uint8_t* out) {
  const bool wait = c.has(WaitMark);
  if (FlashFamily(hardware_type)) {
    auto t = static_cast<std::uint32_t>(c.Time);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(t >> (8 * i));
    out[4] = static_cast<std::uint8_t>(c.Target);
    out[5] = static_cast<std::uint8_t>(c.Target >> 8);
    out[6] = c.Type;
    out[7] = c.Param;
    out[8] = c.Level;
    out[9] = wait ? 1 : 0;
    return;
  }
  const bool ctrl = c.type() == CueType::Ctrl;
  // CTRL keeps its protocol index in Target and its value in Param and
  // Level; the record puts the index beside the type and the value where
  // the mask would be.
  const unsigned high = ctrl ? c.Target : c.Level;
  // Only the low four bits of each half survive: type 2 with level 15 gives 0xF2.
  out[0] = static_cast<std::uint8_t>((c.Type & 0x0Fu) | (high << 4));
  // Time lies below the wait mark in bit 21 and Param starts at bit 24, so the fields stay apart
  // only for times under 2097152. Time 1000 with Param 5 and the wait mark gives 0x052003E8,
  // stored as E8 03 20 05.
  std::uint32_t word = static_cast<std::uint32_t>(c.Time) + (static_cast<std::uint32_t>(c.Param) << 24);
  if (wait) word += 1u << 21;
  for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<std::uint8_t>(word >> (8 * i));
  const std::uint16_t target = ctrl ? static_cast<std::uint16_t>(c.Param * 256 + c.Level) : c.Target;
  out[5] = static_cast<std::uint8_t>(target);
  out[6] = static_cast<std::uint8_t>(target >> 8);
}

std::vector<std::uint8_t> PackShow(std::span<const CueRecord> records, int cue_count, std::uint16_t hardware_type) {
  const int blocks = UploadBlocks(cue_count, hardware_type);
  const std::size_t size = PackedRecordSize(hardware_type);
  // The extra block makes room for the blank record behind the last cue. With blocks of 64 bytes,
  // 9 cues of 7 bytes fill 63 bytes of one block, and the tenth record runs on into the second.
  // Unused bytes stay 0.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(blocks + 1) * UploadBlockSize, 0);
  const CueRecord blank = BlankCue();
  for (int n = 0; n <= cue_count; ++n) {
    // The record behind the last cue is the blank entry row; a table
    // shorter than that gets a blank one all the same.
    const CueRecord& c = static_cast<std::size_t>(n) < records.size() ? records[static_cast<std::size_t>(n)] : blank;
    const std::size_t at = static_cast<std::size_t>(n) * size;
    if (at + size > buffer.size()) break;  // cannot happen: blocks cover N + 1 records
    PackCue(c, hardware_type, buffer.data() + at);
  }
  return buffer;
}

std::string HeaderShowName(std::string_view path) {
  // The directories go first, so that a dot in one of their names is not taken for the extension.
  // "/shows/demo.v2.abc" gives "demo.v2", as only the last dot cuts.
  std::size_t slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  std::size_t dot = path.find_last_of('.');
  if (dot != std::string_view::npos) path = path.substr(0, dot);
  return std::string(path);
}

// month counts from 1 and must not be less, as it indexes the table. 5, 3, 2024 gives "05-Mar-24",
// nine characters as HeaderText expects.
std::string HeaderDate(int day, int month, int year) {
  static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%s-%02d", day % 100, months[(month - 1) % 12], ((year % 100) + 100) % 100);
  return buf;
}

// Each part has a fixed width, with names cut or filled to 10 characters and dates to 9, because
// DirectoryRow later finds the columns by position alone.
std::string HeaderText(const HeaderFields& h) {
  std::string name = h.ShowName.substr(0, 10);
  name.resize(10, ' ');
  char cues[8];
  std::snprintf(cues, sizeof cues, "%04d", h.CueCount % 10000);
  char tol[8];
  if (h.TcTolerance == 0) {
    std::snprintf(tol, sizeof tol, "0R3");
  } else {
    std::snprintf(tol, sizeof tol, "%3d", h.TcTolerance);
  }
  std::string date = h.Date.substr(0, 9);
  date.resize(9, ' ');
  std::string t = name + cues + " Cues " + date + "  CLK=" + (h.ClockInternal ? "int" : "ext") + "  TCT=" + tol + "s" +
                  Hex4Text(h.SlotStart) + Hex4Text(h.SlotStart);
  return t;
}

std::array<std::uint8_t, UploadBlockSize> HeaderBlock(const HeaderFields& h) {
  std::array<std::uint8_t, UploadBlockSize> b{};
  // The count is stored low byte first: 300 cues give 0x2C, 0x01.
  b[0] = static_cast<std::uint8_t>(h.CueCount);
  b[1] = static_cast<std::uint8_t>(h.CueCount >> 8);
  b[2] = h.ClockInternal ? 1 : 0;
  b[3] = h.TcTolerance;
  const std::string text = HeaderText(h);
  for (std::size_t i = 0; i < HeaderTextSize && i < text.size(); ++i) b[6 + i] = static_cast<std::uint8_t>(text[i]);
  b[62] = 0;
  b[63] = 'X';
  return b;
}

// An Intel HEX record: length, address, type, data and checksum. The length is one byte, so data
// must not exceed 255 bytes.
std::string HexLine(std::uint16_t address, std::uint8_t record_type, std::span<const std::uint8_t> data) {
  std::string s = ":";
  unsigned sum = 0;
  auto put = [&](unsigned v) {
    AppendHex(s, v & 0xFF);
    sum += v & 0xFF;
  };
  put(static_cast<unsigned>(data.size()));
  put(address >> 8);
  put(address & 0xFF);
  put(record_type);
  for (std::uint8_t b : data) put(b);
  // The checksum brings the sum of all bytes to 0 modulo 256. An empty record of type 1 at address
  // 0 sums to 1 and ends in FF; the outer mask turns 0x100 into 00 when the sum is already 0.
  AppendHex(s, (0x100 - (sum & 0xFF)) & 0xFF);
  return s;
}

// The order is the protocol: the opening line, the preparing lines, the data, the header and the
// end record. Each line carries its acknowledgement limit in milliseconds, and UploadShow stops at
// the first one that fails.
std::vector<UploadLine> UploadLines(std::span<const CueRecord> records, int cue_count, std::uint16_t hardware_type,
                                    const HeaderFields& header, int slot) {
  const bool flash = FlashFamily(hardware_type);
  std::vector<UploadLine> lines;
  // The flash family counts addresses from 0 and picks the slot through the sector word below; the
  // others write straight to the slot's start.
  std::uint16_t address = flash ? 0 : header.SlotStart;
  // A limit of 0 means no acknowledgement: UploadShow pauses and flushes the receive queue
  // instead.
  lines.push_back({flash ? "X3939" : "X3838", 0, false});
  if (flash) {
    lines.push_back({":1E0000B102AAAA55AA025554AA5502AAAA018002AAAA55AA025554AA550" +
                         Hex4Text(FlashSectorWords[static_cast<std::size_t>(slot & 3)]) + "00C309D",
                     2000, false});
    lines.push_back({":0F0000B002AAAA55AA025554AA5502AAAA05A047", 500, false});
  } else {
    lines.push_back({":0A0000B003AAD55555AAAAA0D555FC", 500, false});
  }
  const std::vector<std::uint8_t> packed = PackShow(records, cue_count, hardware_type);
  for (std::size_t at = 0; at + UploadBlockSize <= packed.size(); at += UploadBlockSize) {
    std::array<std::uint8_t, UploadBlockSize> block{};
    // The table is indexed by the position within the block, so it starts afresh with each block.
    for (std::size_t i = 0; i < UploadBlockSize; ++i)
      block[i] = flash ? packed[at + i] : static_cast<std::uint8_t>(packed[at + i] ^ ScrambleTable[i]);
    // The true marks a data line, which is what UploadShow counts for the gauge.
    lines.push_back({HexLine(address, 0, block), 500, true});
    address = static_cast<std::uint16_t>(address + UploadBlockSize);
  }
  std::array<std::uint8_t, UploadBlockSize> head = HeaderBlock(header);
  if (flash) {
    // 54 bytes are the six bytes of fields and 48 characters of text, up to the "s" behind the
    // tolerance.
    lines.push_back({HexLine(0x7FC0, 0, std::span<const std::uint8_t>(head.data(), 54)), 200, false});
  } else {
    std::array<std::uint8_t, 55> scrambled{};
    for (std::size_t i = 0; i < scrambled.size(); ++i)
      scrambled[i] = static_cast<std::uint8_t>(head[i] ^ ScrambleTable[i]);
    // The headers lie 64 bytes apart: slot 0 at 0x8A00, slot 1 at 0x8A40, slot 2 at 0x8A80.
    lines.push_back({HexLine(static_cast<std::uint16_t>(0x8A00 + ((slot * 64) & 0xFF)), 0, scrambled), 200, false});
  }
  lines.push_back({":00000001FF", 100, false});
  return lines;
}

// PickText is given the German, English and Dutch texts in that order, here and below.
const char* NoResponseText(UiLanguage lang) {
  return PickText(lang, "Die Hardware meldet sich nicht !", "No response from hardware !",
                  "De hardware meldt zich niet !");
}

const char* TransmissionErrorText(UiLanguage lang) {
  return PickText(lang,
                  "Bei der Datenübertragung trat ein Fehler auf !\rBitte versuchen Sie diesen Vorgang nocheinmal.",
                  "Data transmission error !\rPlease try again.",
                  "Fout tijdens gegevensoverdracht\r probeer het later nog eens a.u.b.");
}

// n is the row as the user sees it, counted from 1, not the slot index.
std::string OverwriteSlotQuestion(int n) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "Wollen Sie den Speicher Nr. %1d überschreiben ?", n);
  return buf;
}

// The dialog reads these captions as UTF-8, so this source has to stay in that encoding if they
// gain umlauts.
const char* MemoryDlgCaption(UiLanguage lang) {
  return PickText(lang, "Memory Funktionen", "Memory functions", "Memory functies");
}
const char* MemoryDlgTransmit(UiLanguage lang) { return PickText(lang, "Daten senden", "Transmit Data", "Zend data"); }
const char* MemoryDlgCancel(UiLanguage lang) { return PickText(lang, "Abbrechen", "Cancel", "Annuleer"); }

}  // namespace lumora
