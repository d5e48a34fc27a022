#include <dlfcn.h>

#include <filesystem>

#include "projection/video_module.h"

namespace lumora {

std::unique_ptr<VideoEncoder> LoadVideoEncoder(const std::string& installed_folder, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
  std::string reasons;
  for (const fs::path& candidate : {bin / "liblumora_video.so", bin / installed_folder / "liblumora_video.so"}) {
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      reasons += std::string(reasons.empty() ? "" : "; ") + ::dlerror();
      continue;
    }
    auto make = reinterpret_cast<VideoEncoder* (*)()>(::dlsym(module, "LumoraNewVideoEncoder"));
    if (make == nullptr) {
      reasons += "; " + candidate.string() + " has no encoder";
      continue;
    }
    return std::unique_ptr<VideoEncoder>(make());
  }
  error = "the video module cannot be loaded: " + reasons;
  return nullptr;
}

}  // namespace lumora
