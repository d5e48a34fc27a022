// Message boxes and file dialogs answered from a script, for tests that
// drive the real windows. Every question is recorded with its text; an
// unscripted question is recorded too and answered as if the box had been
// closed, so that a test can tell it happened.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "base/ui_services.h"

namespace lumora {

struct RecordedMessage {
  MsgKind kind;
  MsgButtons buttons;
  std::string text;
  bool scripted;  // false when the script had no answer left
};

class ScriptedMessageBoxService : public MessageBoxService {
 public:
  void Answer(MsgAnswer a) { answers_.push_back(a); }
  MsgAnswer ShowMessage(MsgKind kind, MsgButtons buttons, const std::string& text) override;

  const std::vector<RecordedMessage>& Shown() const { return shown_; }
  std::size_t PendingAnswers() const { return answers_.size(); }
  void Clear() {
    shown_.clear();
    answers_.clear();
  }

 private:
  std::deque<MsgAnswer> answers_;
  std::vector<RecordedMessage> shown_;
};

struct RecordedDialog {
  bool save;  // false: open dialog
  FileDialogRequest request;
};

class ScriptedFileDialogService : public FileDialogService {
 public:
  // The path the next dialog returns; an empty path cancels it.
  void Choose(std::string path) { paths_.push_back(std::move(path)); }
  std::string OpenFile(const FileDialogRequest& request) override;
  std::string SaveFile(const FileDialogRequest& request) override;

  const std::vector<RecordedDialog>& Shown() const { return shown_; }
  std::size_t PendingChoices() const { return paths_.size(); }

 private:
  std::string Next(bool save, const FileDialogRequest& request);
  std::deque<std::string> paths_;
  std::vector<RecordedDialog> shown_;
};

}  // namespace lumora
