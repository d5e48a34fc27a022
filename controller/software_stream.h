// The command stream to the software controller (WAVE mode). Each cue
// becomes the same commands as for the hardware controller, handed over one
// at a time without CR; free rates go out one cue ahead, and Play start sends
// the whole state of the projector model.
#pragma once

#include <cstdint>
#include <span>

#include "controller/controller_commands.h"
#include "controller/projector_model.h"
#include "show/cue_record.h"

namespace lumora {

// The software controller as this path reaches it: one command text (no CR,
// NUL-terminated) per call. The real one hands it to EMUCTL_CMD.
class SoftwareController {
 public:
  virtual ~SoftwareController() = default;
  virtual void Command(const char* text) = 0;
};

// The wave output as StartSoftwarePlay needs it; the wave playback
// implements it.
class WaveOutputControl {
 public:
  virtual ~WaveOutputControl() = default;
  virtual bool WavePlaying() = 0;
  // Positions the wave at cue index's time and starts it; on failure it
  // closes the output and leaves WavePlaying false, without a message.
  virtual void StartWaveOutput(std::uint16_t index) = 0;
};

// Same fields as the hardware mirror, a separate record for this path.
struct SoftwareMirror : ControllerMirror {};

// Program-wide state of the software path, owned by the application.
struct SoftwareStream {
  SoftwareMirror Mirror;
  // The last rate sent with N on this path; it mirrors the software
  // controller's own free rate, which is never re-initialised in a run.
  std::uint8_t LastFreeRate = 0;
  // The next cue to encode into the wave; set at WAVE start, advanced by the
  // wave buffer handler.
  std::int16_t NextWaveCue = 0;
};

// The commands of cue k (0 <= k < cue_count) to the software controller.
void SoftwareEncodeCue(SoftwareStream& stream, SoftwareController& controller, std::span<const CueRecord> records,
                       std::uint16_t cue_count, int k);

// N with cue k's free rate, when cue k is ALTN, DISS or FADE with a free
// rate that differs from the last one sent.
void PreSendFreeRate(SoftwareStream& stream, SoftwareController& controller, std::span<const CueRecord> records,
                     std::uint16_t cue_count, int k);

// Play start in WAVE mode at cue n: the model's state to the software
// controller, the mirror set from the model, the wave started. Nothing
// happens while the wave plays.
void StartSoftwarePlay(SoftwareStream& stream, SoftwareController& controller, const ProjectorModel& model,
                       WaveOutputControl& wave, std::uint16_t n);

}  // namespace lumora
