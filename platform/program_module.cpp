#include "platform/program_module.h"

#include <dlfcn.h>

#include <filesystem>

namespace lumora {

void* OpenProgramModule(const std::string& file, const std::string& installed_folder, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
  std::string reasons;
  // Bound lazily: binding every function of the module and of the
  // libraries it brings (libsndfile's codecs, FFmpeg's hundred) at once
  // costs a short command a millisecond and more. The modules are linked
  // with nothing left undefined, so a function bound later is there.
  for (const fs::path& candidate : {bin / file, bin / installed_folder / file}) {
    if (void* module = ::dlopen(candidate.c_str(), RTLD_LAZY | RTLD_LOCAL)) return module;
    reasons += std::string(reasons.empty() ? "" : "; ") + ::dlerror();
  }
  error = reasons;
  return nullptr;
}

void* ModuleFunction(void* module, const char* name) { return ::dlsym(module, name); }

}  // namespace lumora
