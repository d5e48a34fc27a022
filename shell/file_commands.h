// The File commands: Open (also of a backup), New, Save, Save as and Save
// block, and the question whether to save changes first. They work on the
// cue table and the file names and reach the user only through the
// message box and file dialog services, so tests answer them from a
// script. What the window shows is changed through FileCommandsView.
#pragma once

#include <functional>
#include <string>

#include "platform/ui_services.h"
#include "show/cue_table.h"
#include "show/ui_language.h"

namespace lumora {

// The names of the current show.
struct FileState {
  std::string CurrentFileName = "NONAME.LMR";
  std::string LastSavedName;  // last written or read; saving there asks nothing
};

class FileCommandsView {
 public:
  virtual ~FileCommandsView() = default;
  virtual void ShowFileName(const std::string& path) = 0;  // " " + name without folder
  virtual void SetGridCursor(int row, int col) = 0;
  virtual void RefreshAllRows() = 0;
};

// What a read or a write of a show file came to.
struct FileResult {
  bool ok = false;
  bool notShowFile = false;  // the file is there but is no show file
  std::string reason;        // the system's reason when !ok
};

// Reading and writing show files; the real one is the show document's.
class ShowFileAccess {
 public:
  virtual ~ShowFileAccess() = default;
  // Replaces the table with the show in path (nothing changes on failure).
  virtual FileResult Load(const std::string& path, CueTable& table) = 0;
  // Writes all cues or only the marked ones, keeping path's old content as
  // .BAK; on failure the old file is intact.
  virtual FileResult Save(const std::string& path, const CueTable& table, bool markedOnly) = 0;
  // Writes the cues to path as they are, without a backup (recovery).
  virtual FileResult WritePlain(const std::string& path, const CueTable& table) = 0;
  virtual bool Exists(const std::string& path) = 0;
};

// Where unsaved changes of show are kept when the program is ended from
// outside: beside the show, under its name with ".recover" appended.
std::string RecoveryPathFor(const std::string& show);

class FileCommands {
 public:
  FileCommands(CueTable& table, FileState& files, ShowFileAccess& access, MessageBoxService& messages,
               FileDialogService& dialogs, FileCommandsView& view, UiLanguage lang);

  // Commands that do nothing in Play mode ask this (the playback engine).
  std::function<bool()> inPlayMode;
  // The playback engine's two cue indices go back to 0 on load and New.
  std::function<void()> resetPlaybackIndices;

  // True when the caller may go on: saved, or the user drops the changes.
  bool SaveChangesQuery();
  // backup: the "Open backup file..." entry.
  void OpenItemClick(bool backup);
  void NeueDatei1Click();
  void SaveItemClick();
  // saveAs: the "Save as..." entry; any other sender saves the marked block.
  void Speichernals1Click(bool saveAs);

  // Reads source into the table as the show CurrentFileName; reports a
  // failure in a message box. offerRecovery: ask about kept changes.
  bool LoadFile(const std::string& source, bool offerRecovery);
  // False when the user refused to overwrite or the write failed (then
  // reported with the system's reason; the show stays modified).
  bool SaveShow(const std::string& name, bool markedOnly);

  // Keeps unsaved changes beside the show (for an end from outside).
  // Returns the path written, or empty when nothing was to be kept or the
  // write failed.
  std::string WriteRecovery();

 private:
  bool InPlayMode() const { return inPlayMode && inPlayMode(); }
  void OfferRecovery();

  CueTable& table_;
  FileState& files_;
  ShowFileAccess& access_;
  MessageBoxService& messages_;
  FileDialogService& dialogs_;
  FileCommandsView& view_;
  UiLanguage lang_;
};

}  // namespace lumora
