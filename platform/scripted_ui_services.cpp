/*
 * Serves message boxes and file dialogs from first-in, first-out queues, recording each request
 * before answering. Open and save share one path queue, so paths must be queued in the order the
 * dialogs appear.
 */
#include "platform/scripted_ui_services.h"

namespace lumora {

MsgAnswer ScriptedMessageBoxService::ShowMessage(MsgKind kind, MsgButtons buttons, const std::string& text) {
  bool scripted = !answers_.empty();
  shown_.push_back({kind, buttons, text, scripted});
  if (scripted) {
    MsgAnswer a = answers_.front();
    answers_.pop_front();
    return a;
  }
  // With no answer queued, YesNoCancel yields Cancel, not No.
  switch (buttons) {
    case MsgButtons::YesNoCancel: return MsgAnswer::Cancel;
    case MsgButtons::YesNo: return MsgAnswer::No;
    default: return MsgAnswer::Ok;
  }
}

std::string ScriptedFileDialogService::Next(bool save, const FileDialogRequest& request) {
  shown_.push_back({save, request});
  // Running out of paths looks like a scripted cancel; unlike for messages, the record does not
  // tell them apart.
  if (paths_.empty()) return {};
  std::string p = paths_.front();
  paths_.pop_front();
  return p;
}

std::string ScriptedFileDialogService::OpenFile(const FileDialogRequest& request) { return Next(false, request); }

std::string ScriptedFileDialogService::SaveFile(const FileDialogRequest& request) { return Next(true, request); }

}  // namespace lumora
