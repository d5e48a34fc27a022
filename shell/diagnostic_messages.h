// The message boxes of a diagnostic run (lmr32 --dump-grid): nobody is
// there to answer, so each message goes to stderr as one line and the
// question is answered as a closed box would be. The run then ends with
// status 1 when an error was told.
#pragma once

#include <cstdio>

#include "base/ui_services.h"

namespace lumora {

class DiagnosticMessages : public MessageBoxService {
 public:
  explicit DiagnosticMessages(std::FILE* out = stderr) : out_(out) {}
  MsgAnswer ShowMessage(MsgKind kind, MsgButtons buttons, const std::string& text) override;
  bool ErrorShown() const { return errorShown_; }

 private:
  std::FILE* out_;
  bool errorShown_ = false;
};

}  // namespace lumora
