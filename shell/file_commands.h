// The File commands: Open (also of a backup), New, Save, Save as and Save
// block, and the question whether to save changes first. They work on the
// cue table and the file names and reach the user only through the
// message box and file dialog services, so tests answer them from a
// script. What the window shows is changed through FileCommandsView.
#pragma once

#include <functional>
#include <string>

#include "base/ui_language.h"
#include "base/ui_services.h"
#include "show/cue_table.h"
#include "show/show_file.h"

namespace lumora {

class FileCommandsView {
 public:
  virtual ~FileCommandsView() = default;
  virtual void ShowFileName(const std::string& path) = 0;  // " " + name without folder
  virtual void SetGridCursor(int row, int col) = 0;
  virtual void RefreshAllRows() = 0;
  // Another show is in the table (opened, recovered or new): its edit
  // history starts empty.
  virtual void ShowReplaced() {}
  // The show was saved: this state is the unmodified one.
  virtual void ShowSaved() {}
  // A show was opened or saved under path (not a backup, not a block).
  virtual void ShowFileUsed(const std::string& /*path*/) {}
  // Commands that do nothing in Play mode ask this.
  virtual bool InPlayMode() = 0;
};

// Where unsaved changes of show are kept when the program is ended from
// outside: beside the show, under its name with ".recover" appended.
std::string RecoveryPathFor(const std::string& show);

class FileCommands {
 public:
  FileCommands(CueTable& table, ShowDocument& doc, MessageBoxService& messages, FileDialogService& dialogs,
               FileCommandsView& view, UiLanguage lang);

  // True when the caller may go on: saved, or the user drops the changes.
  bool SaveChangesQuery();
  // Which entry asks to open: a show, or a backup file (.BAK).
  enum class OpenSender { Show, Backup };
  void OpenItemClick(OpenSender sender);
  // A show handed over by a second start of the program (a double click in
  // the file manager while Lumora runs): opened as Open would, after the
  // question about unsaved changes; nothing happens in Play mode. True
  // when the show was loaded.
  bool OpenNamedShow(const std::string& path);
  // False when the user cancelled the save question (nothing changed).
  bool NeueDatei1Click();
  void SaveItemClick();
  // Which entry asks for a name to save under: "Save as..." saves the
  // whole show, the block entry only the marked cues.
  enum class SaveSender { SaveAs, Block };
  void Speichernals1Click(SaveSender sender);

  // Reads source into the table as the show CurrentFileName; reports a
  // failure in a message box. offerRecovery: ask about changes kept
  // beside the show when the program was last ended from outside.
  bool LoadFile(const std::string& source, bool offerRecovery);
  // False when the user refused to overwrite or the write failed (then
  // reported with the system's reason; the show stays modified).
  bool SaveShow(const std::string& name, bool markedOnly);
  // The show under its name; a show never named goes through Save as.
  // False when it was not saved (the dialog cancelled included).
  bool SaveCurrent();
  bool SaveAs(bool block);

  // Keeps unsaved changes beside the show (for an end from outside).
  // Returns the path written, or empty when nothing was to be kept or the
  // write failed (then reason says why).
  std::string WriteRecovery(std::string* reason = nullptr);
  // Offers the changes kept beside CurrentFileName, if there are any (at
  // start, for a new show that was never saved).
  void OfferRecovery();

 private:
  bool InPlayMode() const { return view_.InPlayMode(); }
  // Loads a chosen file as the current show; on failure the previous name
  // stays.
  bool OpenChosen(const std::string& chosen, bool backup);

  CueTable& table_;
  ShowDocument& files_;
  MessageBoxService& messages_;
  FileDialogService& dialogs_;
  FileCommandsView& view_;
  UiLanguage lang_;
};

}  // namespace lumora
