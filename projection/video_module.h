// The video encoder as a module of its own (liblumora_video.so), opened
// only by the commands that write video: FFmpeg brings a hundred libraries
// along, and loading them costs every other command of the same program
// tens of milliseconds at start.
#pragma once

#include <memory>
#include <string>

#include "projection/video_writer.h"

// The module's one export: a new encoder, owned by the caller.
extern "C" lumora::VideoEncoder* LumoraNewVideoEncoder();

namespace lumora {

// Opens the module (beside the program, then in `installed_folder`
// relative to the program's folder) and makes an encoder; nullptr with the
// reason when the module is missing or broken. The module stays loaded.
std::unique_ptr<VideoEncoder> LoadVideoEncoder(const std::string& installed_folder, std::string& error);

}  // namespace lumora
