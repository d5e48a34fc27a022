#include "platform/program_module.h"

#include <dlfcn.h>

#include <filesystem>

namespace lumora {

void* OpenProgramModule(const std::string& file, const std::string& installed_folder, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
  std::string reasons;
  for (const fs::path& candidate : {bin / file, bin / installed_folder / file}) {
    if (void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    reasons += std::string(reasons.empty() ? "" : "; ") + ::dlerror();
  }
  error = reasons;
  return nullptr;
}

void* ModuleFunction(void* module, const char* name) { return ::dlsym(module, name); }

}  // namespace lumora
