/*
 * Opens ALSA PCM devices and fits hardware parameters to them. The handle that OpenPcm fills in is
 * what SetHwParamsNear then configures, and shape carries the request in and the granted values
 * out.
 */
#include "platform/alsa_pcm.h"

namespace lumora::alsa {

std::string ErrorText(const std::string& device, int err) { return device + ": " + snd_strerror(err); }

int OpenPcm(snd_pcm_t*& pcm, const std::string& device, snd_pcm_stream_t stream, int mode, std::string& error) {
  const int err = snd_pcm_open(&pcm, device.c_str(), stream, mode);
  if (err < 0) {
    pcm = nullptr;
    error = ErrorText(device, err);
  }
  return err;
}

int SetHwParamsNear(snd_pcm_t* pcm, snd_pcm_format_t format, PcmShape& shape) {
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  int err = 0;
  // Each call narrows what the next may choose from, so rate, period and buffer are picked to fit
  // the format and channels already set. The first negative result ends the chain.
  if ((err = snd_pcm_hw_params_any(pcm, hw)) < 0 ||
      (err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
      (err = snd_pcm_hw_params_set_format(pcm, hw, format)) < 0 ||
      (err = snd_pcm_hw_params_set_channels_near(pcm, hw, &shape.Channels)) < 0 ||
      (err = snd_pcm_hw_params_set_rate_near(pcm, hw, &shape.Rate, nullptr)) < 0 ||
      (err = snd_pcm_hw_params_set_period_size_near(pcm, hw, &shape.Period, nullptr)) < 0 ||
      (err = snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &shape.Buffer)) < 0 ||
      (err = snd_pcm_hw_params(pcm, hw)) < 0) {
    return err;
  }
  return 0;
}

}  // namespace lumora::alsa
