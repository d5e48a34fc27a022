// The command language of the show controller: the two framings, the mirror
// of what the controller shows, the commands each cue produces, and the
// control sequences Reset, Release and Resync.
//
// Every command is ASCII: one letter, fixed-width uppercase hex fields and
// a CR. Nothing leaves while "projectors active" is off, yet the mirror is
// updated all the same, so it follows the show also while nothing is sent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "controller/command_words.h"
#include "controller/cue_effect.h"
#include "controller/transmit_drain.h"
#include "controller/transport.h"
#include "show/cue_record.h"

namespace lumora {

// What the program believes the controller shows. ClearMasks leaves the
// slide positions, as Reset and Release do.
struct ControllerMirror : ProjectorState {
  void ClearMasks() { LampMask = SnapMask = PulseMask = RelayMask = EstbMask = 0; }
  bool operator==(const ControllerMirror&) const = default;
};

// The hardware command path, one per run and owned by the application.
// Transport is the link chosen at start-up; null when there is none (edit
// only), in which case nothing is written anywhere.
struct ControllerLink {
  ControllerMirror Mirror;
  bool ProjectorsActive = false;  // the "Sync" switch; off at start
  ControllerTransport* Transport = nullptr;
  // Writes the transport refused (closed, lost, or no room in time); the
  // line watch takes a new refusal for a line that stopped taking bytes.
  std::uint32_t RefusedWrites = 0;
};

// Every write to the controller goes through here: the bytes to the
// transport, a refusal counted in RefusedWrites. True when they were taken
// (also when there is no transport: nothing is to be written then).
bool WriteToController(ControllerLink& link, const std::uint8_t* bytes, std::size_t count);

// Length of a SendCommand frame and the longest text that fits into it.
inline constexpr std::size_t CommandFrameSize = 49;
inline constexpr std::size_t MaxCommandText = 47;
// Length of the raw release write.
inline constexpr std::size_t ReleaseWriteSize = 480;

// The text, CR, then NUL up to 49 bytes; a longer text is cut at 47.
void SendCommand(ControllerLink& link, std::string_view text);
// The text and one CR.
void SendLine(ControllerLink& link, std::string_view text);

// One-digit rate code of a rate Param (0 = free rate, sent with N first).
std::uint8_t RateCode(std::uint8_t param);
// Digit of a pulse phase index: 1..A for 0..9, 0 for everything else.
std::uint8_t PulseDigit(std::uint8_t index);

// The commands of one cue; updates the mirror even while nothing is sent.
void EncodeCue(ControllerLink& link, const CueRecord& cue);

// EncodeCue of record n, for n up to cue_count (the entry row behind the
// last cue, blank as a rule, is encoded as well); larger n do nothing.
// `records` holds the cues and, when present, the entry row.
void SendCue(ControllerLink& link, std::span<const CueRecord> records, std::uint16_t cue_count, std::uint16_t n);

// Reset when the projectors are switched active: flush the transmit queue,
// G with the time-code settings, ten empty frames, masks cleared.
void ResetController(ControllerLink& link, std::uint8_t timecode_input, std::uint8_t tc_tolerance);

// Release: wait for the queue to drain, then 'Q', CR and 478 NUL straight
// to the transport (whatever "projectors active" says), masks cleared.
// Returns false when the queue did not drain within the limit; the release
// goes out all the same.
bool ReleaseController(ControllerLink& link, TransmitDrain& drain);

// Brings the controller to the state just before cue n (0..cue_count).
void ResyncController(ControllerLink& link, std::span<const CueRecord> records, std::uint16_t cue_count,
                      std::uint16_t n);

// G: time-code input mode (TimecodeInput + 4) and tolerance; the controller
// answers with its identification.
void SendTimecodeSetup(ControllerLink& link, std::uint8_t timecode_input, std::uint8_t tc_tolerance);
// [: the same settings as chosen in the options dialog (TimecodeInput as is).
void SendTimecodeOptions(ControllerLink& link, std::uint8_t timecode_input, std::uint8_t tc_tolerance);
// T: generate time code from this ShowTime on (six hex digits).
void SendTimecodeStart(ControllerLink& link, std::int32_t show_time);
// "TFFFFF": stop generating time code.
void SendTimecodeStop(ControllerLink& link);
// X + four hex digits as a line: the memory directory requests (0xFFFC,
// 0xFFFE) and the upload openings (0x3939, 0x3838).
void SendMemoryRequest(ControllerLink& link, std::uint16_t code);

}  // namespace lumora
