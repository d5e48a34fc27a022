#include "shell/sibling_tools.h"

#include <cstdio>

#include "platform/process_start.h"

namespace lumora {

ToolLaunch TogglerLaunch(const std::string& currentFileName, const std::string& waveFileName) {
  return {"toggler", {currentFileName, waveFileName}};
}

ToolLaunch PrismaLaunch() { return {"prisma", {}}; }

bool StartSiblingTool(const ToolLaunch& launch, const std::vector<std::string>& firstDirs, const char* notAvailable,
                      MessageBoxService& messages) {
  std::string path = FindProgram(launch.program, firstDirs);
  ProcessStartResult r;
  if (path.empty()) {
    r.reason = launch.program + ": not found";
  } else {
    r = StartDetachedProcess(path, launch.args);
  }
  if (r.started) return true;
  // The box says what users of the tool have always read; why it failed
  // is for whoever looks at the terminal.
  std::fprintf(stderr, "lmr32: %s\n", r.reason.c_str());
  messages.ShowMessage(MsgKind::Error, MsgButtons::Ok, notAvailable);
  return false;
}

}  // namespace lumora
