#include "shell/file_commands.h"

#include <cstdio>
#include <filesystem>

#include "base/durable_file.h"
#include "shell/ui_texts.h"

namespace lumora {

namespace {

std::string Replace2(const char* pattern, const std::string& a, const std::string& b) {
  return FormatText(FormatText(pattern, a).c_str(), b);
}

std::string FileTimeText(const std::string& path) {
  std::error_code ec;
  auto t = std::filesystem::last_write_time(path, ec);
  if (ec) return {};
  auto sys = std::chrono::file_clock::to_sys(t);
  std::time_t tt = std::chrono::system_clock::to_time_t(sys);
  std::tm local{};
  localtime_r(&tt, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M", &local);
  return buf;
}

// The folder of the current show, where the file dialogs start; a show
// without a folder in its name is in the current folder.
std::string ShowFolder(const std::string& show) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(show, ec);
  if (ec) return {};
  return full.parent_path().string();
}

}  // namespace

std::string RecoveryPathFor(const std::string& show) { return show + ".recover"; }

FileCommands::FileCommands(CueTable& table, ShowDocument& doc, MessageBoxService& messages, FileDialogService& dialogs,
                           FileCommandsView& view, UiLanguage lang)
    : table_(table), files_(doc), messages_(messages), dialogs_(dialogs), view_(view), lang_(lang) {}

bool FileCommands::SaveChangesQuery() {
  if (!table_.Modified()) return true;
  std::string q = SaveChangesQuestionText(lang_, FileNamePart(files_.CurrentFileName));
  switch (messages_.ShowMessage(MsgKind::Confirmation, MsgButtons::YesNoCancel, q)) {
    case MsgAnswer::Yes: return SaveCurrent();
    case MsgAnswer::No: return true;
    default: return false;
  }
}

void FileCommands::OpenItemClick(OpenSender sender) {
  const bool backup = sender == OpenSender::Backup;
  if (InPlayMode()) return;
  if (!SaveChangesQuery()) return;
  FileDialogRequest req;
  req.mustExist = true;
  req.folder = ShowFolder(files_.CurrentFileName);
  if (backup) {
    req.title = Pick(lang_, dlg::OpenBackupTitle);
    req.defaultExtension = "BAK";
    req.filter = dlg::BackupFilter;
  } else {
    req.title = Pick(lang_, dlg::OpenTitle);
    req.defaultExtension = "LMR";
    req.filter = Pick(lang_, dlg::OpenFilter);
  }
  std::string chosen = dialogs_.OpenFile(req);
  if (chosen.empty()) return;
  OpenChosen(chosen, backup);
}

bool FileCommands::OpenNamedShow(const std::string& path) {
  if (InPlayMode()) return false;
  if (!SaveChangesQuery()) return false;
  return OpenChosen(path, false);
}

bool FileCommands::OpenChosen(const std::string& chosen, bool backup) {
  std::string previous = files_.CurrentFileName;
  bool loaded;
  if (backup) {
    // The backup's cues become the show of the same name, so a save writes
    // them back there and the show's file turns into the new backup.
    files_.CurrentFileName = ChangeExtension(chosen, ".LMR");
    loaded = LoadFile(chosen, false);
  } else {
    files_.CurrentFileName = chosen;
    loaded = LoadFile(chosen, true);
  }
  if (!loaded) {
    // The table still holds the previous show, so its name comes back too.
    files_.CurrentFileName = previous;
    view_.ShowFileName(previous);
  } else if (!backup) {
    view_.ShowFileUsed(chosen);
  }
  return loaded;
}

bool FileCommands::LoadFile(const std::string& source, bool offerRecovery) {
  view_.ShowFileName(files_.CurrentFileName);
  if (!lumora::LoadFile(files_, table_, source)) {
    // The table keeps the previous show. "No LUMORA file." is the
    // system's message for any file it cannot take; the line under it
    // says why.
    messages_.ShowMessage(MsgKind::Error, MsgButtons::Ok,
                          std::string(NoShowFileText) + "\r" + NotShowFileReason(source, lang_));
    return false;
  }
  view_.SetGridCursor(0, 1);
  view_.RefreshAllRows();
  table_.SetModified(false);
  view_.ShowReplaced();
  if (offerRecovery) OfferRecovery();
  return true;
}

void FileCommands::OfferRecovery() {
  std::string rec = RecoveryPathFor(files_.CurrentFileName);
  if (!PathExists(rec)) return;
  std::string q = Replace2(Pick(lang_, msg::RecoveryOffer), FileNamePart(files_.CurrentFileName), FileTimeText(rec));
  if (messages_.ShowMessage(MsgKind::Confirmation, MsgButtons::YesNo, q) == MsgAnswer::Yes) {
    // Read as a show of the same name: LastSavedName stays the show's.
    if (!lumora::LoadFile(files_, table_, rec)) {
      messages_.ShowMessage(MsgKind::Error, MsgButtons::Ok, NoShowFileText);
      return;
    }
    view_.SetGridCursor(0, 1);
    view_.RefreshAllRows();
    view_.ShowReplaced();
    // These changes were never saved under the show's name.
    table_.SetModified(true);
  }
  std::error_code ec;
  std::filesystem::remove(rec, ec);
}

bool FileCommands::NeueDatei1Click() {
  if (!SaveChangesQuery()) return false;
  files_.CurrentFileName = NewShowName;
  view_.ShowFileName(files_.CurrentFileName);
  table_[0] = BlankCue();
  table_.SetCueCount(0);
  table_.CommitEntryRow();
  view_.RefreshAllRows();
  table_.SetModified(false);
  view_.ShowReplaced();
  return true;
}

void FileCommands::SaveItemClick() {
  if (InPlayMode()) return;
  SaveCurrent();
}

bool FileCommands::SaveCurrent() {
  // The name of a new show is no place the user chose.
  if (files_.CurrentFileName == NewShowName) return SaveAs(false);
  return SaveShow(files_.CurrentFileName, false);
}

void FileCommands::Speichernals1Click(SaveSender sender) { SaveAs(sender == SaveSender::Block); }

bool FileCommands::SaveAs(bool block) {
  const bool saveAs = !block;
  FileDialogRequest req;
  req.title = Pick(lang_, saveAs ? dlg::SaveAsTitle : dlg::SaveBlockTitle);
  req.defaultExtension = "LMR";
  req.filter = dlg::SaveFilter;
  req.folder = ShowFolder(files_.CurrentFileName);
  // Save as offers the show's own name; a block goes to a file of its own.
  if (saveAs) req.fileName = FileNamePart(files_.CurrentFileName);
  std::string chosen = dialogs_.SaveFile(req);
  if (chosen.empty()) return false;
  return SaveShow(chosen, !saveAs);
}

bool FileCommands::SaveShow(const std::string& name, bool markedOnly) {
  if (!lumora::SaveShow(files_, table_, name, markedOnly, messages_, lang_)) return false;
  view_.ShowFileName(files_.CurrentFileName);
  if (!markedOnly) {
    view_.ShowSaved();
    view_.ShowFileUsed(name);
  }
  // A show saved normally has no changes left to recover.
  if (!markedOnly) {
    std::error_code ec;
    std::filesystem::remove(RecoveryPathFor(name), ec);
  }
  return true;
}

std::string FileCommands::WriteRecovery(std::string* reason) {
  if (!table_.Modified()) return {};
  std::string rec = RecoveryPathFor(files_.CurrentFileName);
  std::string why;
  if (!ReplaceFileDurably(rec, ShowBytes(table_, false), std::string{}, &why)) {
    if (reason) *reason = rec + ": " + why;
    return {};
  }
  return rec;
}

}  // namespace lumora
