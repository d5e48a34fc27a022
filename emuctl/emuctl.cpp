// The exported C functions of libemuctl.so. The library's one state lives
// here, zero at load as callers rely on; the work is done by the
// interpreter in soft_controller.cpp.
#include "emuctl/emuctl.h"

#include <cstring>

#include "emuctl/soft_controller.h"

namespace {
// constinit: zero at load without any constructor running, whoever calls first.
constinit lumora::SoftControllerState g_state;
}  // namespace

extern "C" {

EMUCTL_API void EMUCTL_INIT(void) { lumora::ResetSoftController(g_state); }

EMUCTL_API void EMUCTL_CMD(const char* text) {
  // Only the first 10 characters count, so never read further than that:
  // the caller's text need not be terminated early.
  const std::size_t len = text == nullptr ? 0 : strnlen(text, g_state.CommandText.size());
  lumora::InterpretCommand(g_state, std::string_view(text == nullptr ? "" : text, len));
}

EMUCTL_API uint16_t EMUCTL_VERSION(void) { return EMUCTL_VERSION_NUMBER; }

// The C header names the frame size for C callers; it is the same 25 bytes.
static_assert(EMUCTL_FRAME_SIZE == lumora::DataTrackFrameBytes);

EMUCTL_API void EMUCTL_GET25(uint8_t* frame) {
  if (frame == nullptr) return;
  lumora::NextDataTrackFrame(g_state,
                             std::span<std::uint8_t, lumora::DataTrackFrameBytes>(frame, lumora::DataTrackFrameBytes));
}

}  // extern "C"
