// The two sibling programs of the Tools menu, Toggler Workshop and Prisma.
// They are looked up next to lmr32 first, then on PATH, as "toggler" and
// "prisma", and started with an argument list, never through a shell.
#pragma once

#include <string>
#include <vector>

#include "base/ui_language.h"
#include "base/ui_services.h"

namespace lumora {

struct ToolLaunch {
  std::string program;            // file name to look up
  std::vector<std::string> args;  // exactly what the tool receives
};

// Toggler gets the show's file name and the wave file's name (empty when
// none was chosen); Prisma gets nothing.
ToolLaunch TogglerLaunch(const std::string& currentFileName, const std::string& waveFileName);
ToolLaunch PrismaLaunch();

// Starts the tool; when it cannot be started, shows notAvailable in an
// error box (the system's reason goes to stderr). Returns whether it
// started.
bool StartSiblingTool(const ToolLaunch& launch, const std::vector<std::string>& firstDirs, const char* notAvailable,
                      MessageBoxService& messages);

}  // namespace lumora
