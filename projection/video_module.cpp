/*
 * Hands a new VideoWriter to whoever looks up this unmangled name.
 */
#include "projection/video_module.h"

extern "C" __attribute__((visibility("default"))) lumora::VideoEncoder* LumoraNewVideoEncoder() {
  return new lumora::VideoWriter;
}
