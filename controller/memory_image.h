// What crosses the line when the program reads a controller's show memory
// and writes a show into one of its slots: the directory reply, the packed
// cue records, the 64-byte header block and the Intel-HEX-style lines with
// their checksums. Pure data work; the exchange itself is in
// memory_exchange.h.
//
// Two controller families differ: types 7 and 8 keep four slots in flash
// (10-byte records, an erase line, plain data), all others three slots in
// EEPROM (7-byte records, a write-enable line, scrambled data).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ui_language.h"
#include "show/cue_record.h"

namespace lumora {

inline constexpr std::size_t DirectoryEntrySize = 62;
inline constexpr std::size_t SlotTextSize = 52;
inline constexpr std::size_t MaxDirectoryBytes = 299;
inline constexpr std::size_t UploadBlockSize = 64;
inline constexpr std::size_t HeaderTextSize = 56;

// Types 7 and 8: the flash family with four slots.
bool FlashFamily(std::uint16_t hardware_type);
// Size of one packed cue record: 10 for the flash family, else 7.
std::size_t PackedRecordSize(std::uint16_t hardware_type);

// The controller's memory as its directory reported it. Kept between uses
// of the memory functions; a successful read overwrites it.
struct MemoryDirectory {
  int SlotCount = 0;                         // 3 or 4; 0 until a reply was read
  std::array<std::uint16_t, 4> SlotStart{};  // 0xFFFF when the two copies disagree
  std::array<std::string, 4> SlotText;       // the entry's first 52 characters
  std::array<std::int16_t, 4> MaxCues{};     // cues that fit, never below 0
};

// The bytes of a directory reply as they came: the slot count from the
// first byte (or the second when the first is neither 0x0C nor 0x0D), and
// the remaining characters without the clock steps ',' and '.'.
struct DirectoryReply {
  int SlotCount = 0;
  std::string Entries;
};
DirectoryReply CollectDirectoryReply(std::string_view received);

// Fills the directory from a collected reply. False (the directory left
// as it was) when the reply is not slot count × 62 characters long.
bool ParseDirectory(const DirectoryReply& reply, std::uint16_t hardware_type, MemoryDirectory& dir);

// The seven cells of a slot's grid row: first character, name, cues,
// date, clock, tolerance and the capacity as "%4d".
std::array<std::string, 7> DirectoryRow(const MemoryDirectory& dir, int slot);

// Data lines of an upload less one: ceil(cues × record size / 64), 0 for
// an empty show.
int UploadBlocks(int cue_count, std::uint16_t hardware_type);

// One cue packed for the controller (7 or 10 bytes, little-endian).
void PackCue(const CueRecord& cue, std::uint16_t hardware_type, std::uint8_t* out);

// Records 0..cue_count (the blank record behind the last cue included)
// packed one after another into (blocks + 1) × 64 zero-filled bytes.
std::vector<std::uint8_t> PackShow(std::span<const CueRecord> records, int cue_count, std::uint16_t hardware_type);

struct HeaderFields {
  std::string ShowName;  // file name without folder and extension
  int CueCount = 0;
  bool ClockInternal = false;  // clock source "TC int" or "WAVE"
  std::uint8_t TcTolerance = 0;
  std::string Date;  // "dd-mmm-yy"
  std::uint16_t SlotStart = 0;
};

// The show's name as the header holds it: no folder, no extension.
std::string HeaderShowName(std::string_view path);
// "23-Dec-26" for the given day (month 1..12, any year).
std::string HeaderDate(int day, int month, int year);
// The 56 characters of the header text.
std::string HeaderText(const HeaderFields& h);
// The 64-byte header block.
std::array<std::uint8_t, UploadBlockSize> HeaderBlock(const HeaderFields& h);

// ':' + length, address, record type, data as hex + the Intel HEX checksum
// (the low byte of the two's complement of the sum of those bytes).
std::string HexLine(std::uint16_t address, std::uint8_t record_type, std::span<const std::uint8_t> data);

// Every line of an upload to slot `slot`, in the order they are sent: the
// opening ("X3939" or "X3838", sent before the wait), then the erase line
// (flash only), the write-enable line, the data lines, the header line
// and the end line. Ack limits in milliseconds go with each line.
struct UploadLine {
  std::string Text;
  int AckLimitMs = 0;  // 0: the opening, which is not acknowledged
  bool Data = false;   // a data line (the gauge counts these)
};
std::vector<UploadLine> UploadLines(std::span<const CueRecord> records, int cue_count, std::uint16_t hardware_type,
                                    const HeaderFields& header, int slot);

// Sector words of the flash family's erase line, slots 0..3.
inline constexpr std::array<std::uint16_t, 4> FlashSectorWords = {0x2018, 0x2810, 0x3008, 0x3800};

// The messages of the memory functions.
const char* NoResponseText(UiLanguage lang);
const char* TransmissionErrorText(UiLanguage lang);
// German in every language, as the controller's documentation has them.
inline constexpr const char* NotEnoughMemoryText = "Speicherplatz nicht ausreichend";
// "Wollen Sie den Speicher Nr. %1d überschreiben ?" for slot number n (1..4).
std::string OverwriteSlotQuestion(int n);
// Caption, transmit and cancel button of the dialog.
const char* MemoryDlgCaption(UiLanguage lang);
const char* MemoryDlgTransmit(UiLanguage lang);
const char* MemoryDlgCancel(UiLanguage lang);

}  // namespace lumora
