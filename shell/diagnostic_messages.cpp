#include "shell/diagnostic_messages.h"

#include <string>

namespace lumora {

MsgAnswer DiagnosticMessages::ShowMessage(MsgKind kind, MsgButtons buttons, const std::string& text) {
  if (kind == MsgKind::Error || kind == MsgKind::Warning) errorShown_ = true;
  // A box's line breaks would split the message over several lines.
  std::string line = text;
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  std::fprintf(out_, "lmr32: %s\n", line.c_str());
  std::fflush(out_);
  switch (buttons) {
    case MsgButtons::YesNo: return MsgAnswer::No;
    case MsgButtons::YesNoCancel: return MsgAnswer::Cancel;
    default: return MsgAnswer::Ok;
  }
}

}  // namespace lumora
