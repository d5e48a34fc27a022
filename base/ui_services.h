// What the core needs from the user interface, without knowing widgets:
// modal message boxes and the open and save dialogs. The Qt programs
// implement these with real dialogs; tests answer them from a script.
#pragma once

#include <string>
#include <vector>

namespace lumora {

enum class MsgKind { Error, Information, Confirmation, Warning };
enum class MsgButtons { Ok, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Yes, No, Cancel };

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // text is UTF-8; a '\r' in it is a line break. Closing the box without
  // choosing answers Cancel (YesNoCancel), No (YesNo) or Ok.
  virtual MsgAnswer ShowMessage(MsgKind kind, MsgButtons buttons, const std::string& text) = 0;
};

struct FileDialogRequest {
  std::string title;             // UTF-8
  std::string defaultExtension;  // without the dot, e.g. "LMR"
  std::string filter;            // "Name(*.EXT)|*.EXT" pairs separated by '|'
  bool mustExist = false;        // open dialogs
  std::string folder;            // where the dialog starts (UTF-8); empty: the current folder
  std::string fileName;          // the name offered in the name field; empty: none
};

class FileDialogService {
 public:
  virtual ~FileDialogService() = default;
  // The chosen path, or an empty string when the user cancelled.
  virtual std::string OpenFile(const FileDialogRequest& request) = 0;
  virtual std::string SaveFile(const FileDialogRequest& request) = 0;
};

}  // namespace lumora
