// A message box stand-in for tests that only need to know how many
// messages were shown: each is answered OK at once.
#pragma once

#include <string>

#include "base/ui_services.h"

namespace lumora::test {

class CountingMessages final : public MessageBoxService {
 public:
  int shown = 0;
  MsgAnswer ShowMessage(MsgKind, MsgButtons, const std::string&) override {
    ++shown;
    return MsgAnswer::Ok;
  }
};

}  // namespace lumora::test
