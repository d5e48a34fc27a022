/*
 * Finds the encoder's factory function by name in a module opened at run time, and gives the
 * caller ownership of what it makes.
 */
#include "platform/program_module.h"
#include "projection/video_module.h"

namespace lumora {

std::unique_ptr<VideoEncoder> LoadVideoEncoder(const std::string& installed_folder, std::string& error) {
  std::string reasons;
  void* module = OpenProgramModule("liblumora_video.so", installed_folder, reasons);
  if (module == nullptr) {
    error = "the video module cannot be loaded: " + reasons;
    return nullptr;
  }
  // The compiler cannot check this cast; it must match the exported function's signature.
  auto make = reinterpret_cast<VideoEncoder* (*)()>(ModuleFunction(module, "LumoraNewVideoEncoder"));
  if (make == nullptr) {
    error = "the video module cannot be loaded: it has no encoder";
    return nullptr;
  }
  return std::unique_ptr<VideoEncoder>(make());
}

}  // namespace lumora
