// The program's own modules: shared objects that a program opens only for
// the work that needs them, so that its other work does not load their
// libraries at start.
#pragma once

#include <string>

namespace lumora {

// Opens the module `file` (a file name such as "liblumora_video.so") beside
// the running program, as in the build folder, then in `installed_folder`
// relative to the program's folder, as installed. The module stays loaded.
// nullptr, with the reasons of every place tried, when neither opens.
void* OpenProgramModule(const std::string& file, const std::string& installed_folder, std::string& error);

// The function `name` of an opened module; nullptr when it has none.
void* ModuleFunction(void* module, const char* name);

}  // namespace lumora
