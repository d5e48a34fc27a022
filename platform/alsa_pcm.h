// The ALSA steps our inputs and outputs take alike: opening a device with
// the reason in words when it fails, and the hardware set-up of a device
// that may give us something near what we asked for.
#pragma once

#include <alsa/asoundlib.h>

#include <string>

namespace lumora::alsa {

// "device: reason", the way our failures name an ALSA error.
std::string ErrorText(const std::string& device, int err);

// Opens device for stream in mode. Returns 0, or the negative ALSA error with
// pcm set to nullptr and the reason in error.
int OpenPcm(snd_pcm_t*& pcm, const std::string& device, snd_pcm_stream_t stream, int mode, std::string& error);

// What we ask of the device; on success what it gave.
struct PcmShape {
  unsigned Rate = 0;
  unsigned Channels = 1;
  snd_pcm_uframes_t Period = 0;
  snd_pcm_uframes_t Buffer = 0;
};

// Interleaved access in format, with channels, rate, period and buffer as
// near to shape as the device allows, installed. Returns 0 or the negative
// ALSA error; shape then holds what the device took.
int SetHwParamsNear(snd_pcm_t* pcm, snd_pcm_format_t format, PcmShape& shape);

}  // namespace lumora::alsa
