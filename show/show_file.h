// Show files and block files (.LMR): a signature record, seven reserved
// records, then one 32-byte cue record per cue, comments in code page 850.
// Loading replaces the cue table; saving writes the whole show or only the
// cues of the marked block, keeping the previous file as a .BAK copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/ui_language.h"
#include "base/ui_services.h"
#include "show/cue_table.h"

namespace lumora {

// "LUMORA Data!", CR CR LF ^Z, 16 NULs.
inline constexpr std::array<std::uint8_t, 32> ShowFileSignature = {
    'L', 'U', 'M', 'O', 'R', 'A', ' ', 'D', 'a', 't', 'a', '!', 0x0D, 0x0D, 0x0A, 0x1A,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    0,    0,    0};
inline constexpr std::size_t ShowHeaderRecords = 8;  // signature + 7 reserved
inline constexpr std::size_t ShowHeaderSize = ShowHeaderRecords * CueRecordSize;
// The most a show file can contribute: the header and 2000 cues.
inline constexpr std::size_t MaxShowFileBytes = ShowHeaderSize + MaxCueCount * CueRecordSize;

inline constexpr const char* NoShowFileText = "No LUMORA file.";    // every language
inline constexpr const char* NoMemoryText = "No memory available";  // every language
inline constexpr const char* NewShowName = "NONAME.LMR";

// Which file the open show belongs to.
struct ShowDocument {
  std::string CurrentFileName = NewShowName;
  // Last written by SaveShow or read by LoadFile; saving to it again asks
  // no overwrite question. Empty at start.
  std::string LastSavedName;
};

// name with its extension replaced (".BAK", ".LMR"); a name without one
// gets it appended.
std::string ChangeExtension(const std::string& name, const std::string& ext);
// The file name without its folder.
std::string FileNamePart(const std::string& path);
// What the file-name panel shows: a blank, then the file name part.
std::string FileNameBarText(const ShowDocument& doc);

// --- Loading -------------------------------------------------------------

// Takes a show file's bytes into the table: the cues (at most 2000, a
// trailing partial record ignored) exactly as they stand, comments
// converted to Windows-1252, a blank entry row behind them, Modified
// cleared. Returns false and leaves the table alone when the bytes do not
// start with ShowFileSignature.
bool LoadShowBytes(CueTable& table, const std::uint8_t* data, std::size_t size);

// LoadShowBytes of the file source; on success LastSavedName :=
// CurrentFileName (for a backup, source is the .BAK file and
// CurrentFileName the show's own name). On false the caller shows
// NoShowFileText; table and doc are unchanged. Resetting the grid cursor
// and the playback indices is the caller's part.
bool LoadFile(ShowDocument& doc, CueTable& table, const std::string& source);
inline bool LoadFile(ShowDocument& doc, CueTable& table) { return LoadFile(doc, table, doc.CurrentFileName); }

// Whether source can be read as a show, told without waiting: a pipe or a
// device is never opened for a blocking read, a folder or a huge file is
// never read whole. Empty when it is a show file; else why not, with
// missing set when the file is not there or may not be read (then it is
// no question of its content).
std::string WhyNoShowFile(const std::string& source, bool* missing = nullptr);

// --- Saving --------------------------------------------------------------

// The bytes of a show file of all cues, or only those with BlockMark.
std::vector<std::uint8_t> ShowBytes(const CueTable& table, bool markedOnly);

// Asked with the full name when saving would replace a file that is not
// the one last saved or loaded; true allows it.
using OverwriteQuestion = std::function<bool(const std::string& name)>;
// The question box "File %s exists. Overwrite ?" in the user's language.
OverwriteQuestion AskOverwriteWith(MessageBoxService& boxes, UiLanguage lang);

// Writes the show (or, markedOnly, its marked block) to name. The previous
// file becomes name's .BAK copy. True when written: for the whole show,
// CurrentFileName and LastSavedName become name and Modified is cleared; a
// block leaves both names and Modified as they were. False when the overwrite was refused (failure left
// empty) or the file could not be written (failure gets the system's
// reason); then the table stays modified, the names stay as they were and
// the previous file or its .BAK keeps the previous content.
bool SaveShow(ShowDocument& doc, CueTable& table, const std::string& name, bool markedOnly,
              const OverwriteQuestion& mayOverwrite, std::string* failure);

// SaveShow with the overwrite question and a failure shown in boxes; a
// show that is read-only for the user is refused with ReadOnlyShowText.
bool SaveShow(ShowDocument& doc, CueTable& table, const std::string& name, bool markedOnly, MessageBoxService& boxes,
              UiLanguage lang);

// --- Block files ---------------------------------------------------------

enum class BlockReadStatus { Ok, NotShowFile, NoMemory };

// The cue records of a block file that is to go behind cueCount cues,
// comments converted to Windows-1252. fileSize decides the number of
// records (size in records minus 8); NoMemory when they would not fit,
// NotShowFile without the signature. data holds the file's first bytes.
BlockReadStatus ParseBlockBytes(const std::uint8_t* data, std::size_t size, std::uint64_t fileSize,
                                std::uint16_t cueCount, std::vector<CueRecord>& out);
BlockReadStatus ReadBlockFile(const std::string& path, std::uint16_t cueCount, std::vector<CueRecord>& out);
// NoShowFileText or NoMemoryText for a failed status.
const char* BlockReadText(BlockReadStatus status);

// Why the file at path is no show file, for a second line under
// NoShowFileText: too short for the signature, a wrong signature, or not
// readable (with the system's reason).
std::string NotShowFileReason(const std::string& path, UiLanguage lang);

// --- Texts ---------------------------------------------------------------

std::string OverwriteQuestionText(UiLanguage lang, const std::string& name);
std::string SaveChangesQuestionText(UiLanguage lang, const std::string& fileNamePart);
std::string SaveFailedText(UiLanguage lang, const std::string& name, const std::string& reason);
// Why a show the user may not write is not saved over.
std::string ReadOnlyShowText(UiLanguage lang, const std::string& name);

}  // namespace lumora
