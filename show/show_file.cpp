/*
 * Turns the cue table into the bytes of a show file and back, and handles loading, saving and
 * reading a block around that. Comments are in the Windows character set in memory and in the OEM
 * set in the file, so each record is converted on its way in or out. LoadFile passes the bytes it
 * reads to LoadShowBytes; SaveShow writes what ShowBytes builds, keeping a .BAK file;
 * ReadBlockFile fills a list and leaves the table alone. The names in ShowDocument decide whether
 * a save must ask before overwriting. The remaining functions word the questions and errors.
 */
#include "show/show_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/durable_file.h"
#include "show/charset.h"

namespace lumora {

namespace {

bool HasSignature(const std::uint8_t* data, std::size_t size) {
  // The size is tested first, so a short or empty buffer is refused before data is read.
  return size >= ShowFileSignature.size() && std::equal(ShowFileSignature.begin(), ShowFileSignature.end(), data);
}

// bytes must hold a full CueRecordSize; callers check that.
CueRecord ReadCue(const std::uint8_t* bytes) {
  CueRecord r = DecodeCueRecord(bytes);
  OemToAnsiBuff(r.Comment.data(), r.Comment.size());
  return r;
}

}  // namespace

std::string ChangeExtension(const std::string& name, const std::string& ext) {
  const auto slash = name.rfind('/');
  const auto dot = name.rfind('.');
  // A dot before the last slash belongs to a directory: with ".BAK", "a.b/show" becomes
  // "a.b/show.BAK", while "a.b/show.x" also becomes "a.b/show.BAK". ext brings its own dot.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    return name.substr(0, dot) + ext;
  }
  return name + ext;
}

std::string FileNamePart(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FileNameBarText(const ShowDocument& doc) { return " " + FileNamePart(doc.CurrentFileName); }

bool LoadShowBytes(CueTable& table, const std::uint8_t* data, std::size_t size) {
  // Tested before the first write, so a refused file leaves the table as it was.
  if (!HasSignature(data, size)) return false;
  const std::size_t records = size / CueRecordSize;
  // The division drops an incomplete record at the end. The comparison guards the unsigned
  // subtraction, which would wrap to a huge number for a file shorter than the header. Records
  // beyond MaxCueCount are ignored.
  const std::size_t n =
      records > ShowHeaderRecords ? std::min<std::size_t>(records - ShowHeaderRecords, MaxCueCount) : 0;
  for (std::size_t i = 0; i < n; ++i) {
    table[i] = ReadCue(data + (ShowHeaderRecords + i) * CueRecordSize);
  }
  // SetCueCount touches no record, so the new entry row has to be blanked here, or it would show
  // what an earlier show left there. n is at most 2000, which is still inside the table.
  table[n] = BlankCue();
  table.SetCueCount(static_cast<std::uint16_t>(n));
  table.CommitEntryRow();
  table.NotifyRowsChanged(0, table.CueCount());
  // Comes last, so a freshly loaded show counts as unmodified whatever the steps before it did.
  table.SetModified(false);
  return true;
}

bool LoadFile(ShowDocument& doc, CueTable& table, const std::string& source) {
  // What saves of this show left when they were killed goes now, not only
  // at its next save.
  const std::string target = ResolveLinks(source);
  // Saves write at the target of a link, so their leftovers are looked for there, for the show and
  // for its backup. This happens even if the load then fails.
  RemoveStaleTemporaries(target);
  RemoveStaleTemporaries(ChangeExtension(target, ".BAK"));
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(source, MaxShowFileBytes, bytes, nullptr, nullptr)) return false;
  if (!LoadShowBytes(table, bytes.data(), bytes.size())) return false;
  // Taken from CurrentFileName, not from source: the name the caller has put there is the one
  // SaveShow will overwrite without asking.
  doc.LastSavedName = doc.CurrentFileName;
  return true;
}

// An empty result means that the file can be read and begins with the signature. Only that many
// bytes are asked for, so this says nothing about the cues.
std::string WhyNoShowFile(const std::string& source, bool* missing) {
  if (missing != nullptr) *missing = false;
  std::vector<std::uint8_t> head;
  std::string reason;
  // Opened without blocking and checked to be a regular file first.
  if (!ReadFileBytes(source, ShowFileSignature.size(), head, nullptr, &reason)) {
    // A file that exists but may not be read counts as missing too; other failures leave the flag
    // false.
    const bool absent = !PathExists(source) || ::access(source.c_str(), R_OK) != 0;
    if (missing != nullptr) *missing = absent;
    return reason;
  }
  if (!HasSignature(head.data(), head.size())) return NoShowFileText;
  return {};
}

std::vector<std::uint8_t> ShowBytes(const CueTable& table, bool markedOnly) {
  // The header is zero apart from the signature. The entry row is not written, and with markedOnly
  // and no marked cue the result is the header alone.
  std::vector<std::uint8_t> out(ShowHeaderSize, 0);
  std::copy(ShowFileSignature.begin(), ShowFileSignature.end(), out.begin());
  for (std::uint16_t i = 0; i < table.CueCount(); ++i) {
    if (markedOnly && !table[i].has(BlockMark)) continue;
    // The conversion works in place, so it is done on a copy; otherwise each save would change the
    // comments in the table.
    CueRecord copy = table[i];
    AnsiToOemBuff(copy.Comment.data(), copy.Comment.size());
    const CueBytes b = EncodeCueRecord(copy);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

OverwriteQuestion AskOverwriteWith(MessageBoxService& boxes, UiLanguage lang) {
  // The returned question holds a reference to boxes, which must live as long as it does. Any
  // answer but Yes counts as no.
  return [&boxes, lang](const std::string& name) {
    return boxes.ShowMessage(MsgKind::Confirmation, MsgButtons::YesNo, OverwriteQuestionText(lang, name)) ==
           MsgAnswer::Yes;
  };
}

bool SaveShow(ShowDocument& doc, CueTable& table, const std::string& name, bool markedOnly,
              const OverwriteQuestion& mayOverwrite, std::string* failure) {
  if (failure != nullptr) failure->clear();
  // Saving again under the last saved name asks nothing. For another existing name, an empty
  // mayOverwrite counts as a refusal.
  if (name != doc.LastSavedName && PathExists(name)) {
    if (!mayOverwrite || !mayOverwrite(name)) return false;
  }
  // Through a symbolic link the show and its backup live at the target.
  const std::string target = ResolveLinks(name);
  if (!ReplaceFileDurably(target, ShowBytes(table, markedOnly), ChangeExtension(target, ".BAK"), failure)) {
    return false;
  }
  // A block goes to a file of its own: the show keeps its name and its
  // unsaved changes.
  if (markedOnly) return true;
  // Names and the modified mark change only after the file has been replaced, so a failed save
  // leaves the show marked as unsaved.
  doc.CurrentFileName = name;
  doc.LastSavedName = name;
  table.SetModified(false);
  return true;
}

bool SaveShow(ShowDocument& doc, CueTable& table, const std::string& name, bool markedOnly, MessageBoxService& boxes,
              UiLanguage lang) {
  // Refused before anything is asked, as an editor refuses to write over
  // a file the user may not change.
  if (IsReadOnlyForUser(ResolveLinks(name))) {
    boxes.ShowMessage(MsgKind::Error, MsgButtons::Ok, ReadOnlyShowText(lang, name));
    return false;
  }
  std::string failure;
  if (SaveShow(doc, table, name, markedOnly, AskOverwriteWith(boxes, lang), &failure)) return true;
  // An empty failure means that the user declined to overwrite, which needs no error box.
  if (!failure.empty()) {
    boxes.ShowMessage(MsgKind::Error, MsgButtons::Ok, SaveFailedText(lang, name, failure));
  }
  return false;
}

BlockReadStatus ParseBlockBytes(const std::uint8_t* data, std::size_t size, std::uint64_t fileSize,
                                std::uint16_t cueCount, std::vector<CueRecord>& out) {
  out.clear();
  // Signed, because a file shorter than the header gives a negative n; the loop then does not run.
  const std::int64_t n = static_cast<std::int64_t>(fileSize / CueRecordSize) - std::int64_t{ShowHeaderRecords};
  // The total must stay below MaxCueCount: with 1990 cues in the table a block of 9 fits and one
  // of 10 does not. Room is tested before the signature, so NoMemory takes precedence.
  if (std::int64_t{cueCount} + n >= MaxCueCount) return BlockReadStatus::NoMemory;
  if (!HasSignature(data, size)) return BlockReadStatus::NotShowFile;
  for (std::int64_t i = 0; i < n; ++i) {
    const std::size_t offset = (ShowHeaderRecords + static_cast<std::size_t>(i)) * CueRecordSize;
    if (offset + CueRecordSize > size) break;  // the file was shorter than it said
    out.push_back(ReadCue(data + offset));
  }
  return BlockReadStatus::Ok;
}

BlockReadStatus ReadBlockFile(const std::string& path, std::uint16_t cueCount, std::vector<CueRecord>& out) {
  std::vector<std::uint8_t> bytes;
  std::uint64_t fileSize = 0;
  // Cleared here as well, since a failed read returns before ParseBlockBytes can do it.
  out.clear();
  if (!ReadFileBytes(path, MaxShowFileBytes, bytes, &fileSize, nullptr)) return BlockReadStatus::NotShowFile;
  return ParseBlockBytes(bytes.data(), bytes.size(), fileSize, cueCount, out);
}

// Reads the file again to find the cause behind NotShowFile. The signature itself is not compared:
// the last text is right only if the caller already knows that the file was refused.
std::string NotShowFileReason(const std::string& path, UiLanguage lang) {
  std::vector<std::uint8_t> bytes;
  std::uint64_t size = 0;
  std::string why;
  if (!ReadFileBytes(path, MaxShowFileBytes, bytes, &size, &why)) {
    return FormatText(PickText(lang, "Die Datei ist nicht lesbar: %s", "The file cannot be read: %s",
                               "Het bestand is niet leesbaar: %s"),
                      why);
  }
  if (bytes.size() < ShowFileSignature.size()) {
    return FormatText(PickText(lang, "Die Datei ist zu kurz (%s Bytes).", "The file is too short (%s bytes).",
                               "Het bestand is te kort (%s bytes)."),
                      std::to_string(bytes.size()));
  }
  return PickText(lang, "Die Datei beginnt nicht mit der Kennung einer Lumora-Datei.",
                  "The file does not begin with the signature of a Lumora file.",
                  "Het bestand begint niet met het kenmerk van een Lumora-bestand.");
}

const char* BlockReadText(BlockReadStatus status) {
  switch (status) {
    case BlockReadStatus::NoMemory: return NoMemoryText;
    case BlockReadStatus::NotShowFile: return NoShowFileText;
    default: return "";
  }
}

std::string OverwriteQuestionText(UiLanguage lang, const std::string& name) {
  // The literal is split after the escape because a hex escape takes in every hex digit that
  // follows, and the "be" of the next word would be read as part of it.
  return FormatText(PickText(lang,
                             "Datei %s existiert schon. \xC3\x9C"
                             "berschreiben ?",
                             "File %s exists. Overwrite ?", "Bestand %s opslaan?"),
                    name);
}

std::string SaveChangesQuestionText(UiLanguage lang, const std::string& fileNamePart) {
  return FormatText(PickText(lang, "Datei %s sichern ?", "Save file %s ?", "file %s opslaan ?"), fileNamePart);
}

// The reason is appended after formatting, so a percent sign in it is not taken for a placeholder.
std::string SaveFailedText(UiLanguage lang, const std::string& name, const std::string& reason) {
  return FormatText(PickText(lang, "Datei %s konnte nicht gesichert werden:\r", "File %s could not be saved:\r",
                             "Bestand %s kon niet worden opgeslagen:\r"),
                    name) +
         reason;
}

std::string ReadOnlyShowText(UiLanguage lang, const std::string& name) {
  // Split before "berschrieben" for the same reason as in OverwriteQuestionText; the escape before
  // "tzt" needs no split, as t is no hex digit.
  return FormatText(PickText(lang,
                             "Datei %s ist schreibgesch\xC3\xBCtzt und wird nicht \xC3\xBC"
                             "berschrieben.",
                             "File %s is read-only and is not overwritten.",
                             "Bestand %s is alleen-lezen en wordt niet overschreven."),
                    name);
}

}  // namespace lumora
