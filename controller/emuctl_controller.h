// The software controller of WAVE mode: libemuctl, reached by its C export.
#pragma once

#include "controller/software_stream.h"
#include "emuctl/emuctl.h"

namespace lumora {

class EmuctlController final : public SoftwareController {
 public:
  void Command(const char* text) override { EMUCTL_CMD(text); }
};

}  // namespace lumora
