/*
 * libemuctl: the software show controller.
 *
 * In WAVE mode no controller hardware is connected. The program hands each
 * controller command it would have sent down the serial line to EMUCTL_CMD
 * instead; the library keeps a small image of the projector state and turns
 * every command into a 32-bit frame word. Once per 50 ms audio buffer the
 * program fetches one 25-byte data-track frame with EMUCTL_GET25 and hides
 * it in the audio for a decoder on the audio output. When no command is
 * waiting, the frame comes from an idle sequence of 13 frames that repeats
 * the whole projector state every 650 ms.
 *
 * State: one per loaded library, all zero at load (no call to EMUCTL_INIT is
 * needed). Nothing runs except inside these calls; the library does no
 * timing of its own, its clock is the caller's call rate. Not thread-safe:
 * call all four functions from one thread.
 *
 * Errors: none are reported. Unknown commands and non-hexadecimal fields are
 * accepted silently (non-hex characters count as 0). At most 128 frames wait
 * for EMUCTL_GET25; a frame made while 128 wait is dropped (the command's
 * state change still takes effect).
 *
 * The header is plain C and may be included from C or C++.
 */
#ifndef LUMORA_EMUCTL_H
#define LUMORA_EMUCTL_H

#include <stdint.h>

#if defined(__GNUC__)
#define EMUCTL_API __attribute__((visibility("default")))
#else
#define EMUCTL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes in one data-track frame written by EMUCTL_GET25. */
#define EMUCTL_FRAME_SIZE 25

/* The number EMUCTL_VERSION returns. */
#define EMUCTL_VERSION_NUMBER 97

/*
 * Resets the software controller: all tray positions 0, all state masks 0,
 * the free rate 0, the idle sequence back to its first frame, and the frame
 * queue emptied (waiting frames are discarded). The state after loading is
 * the same, so callers need not call this.
 */
EMUCTL_API void EMUCTL_INIT(void);

/*
 * Interprets one controller command, for example "R0001" or "H00035": the
 * command letter followed by its hexadecimal fields, without the final
 * carriage return. Only the first 10 characters are read.
 *
 * text: a zero-terminated string owned by the caller; read during the call
 * only. A null pointer is taken as the empty command (nothing happens).
 *
 * Most commands queue one frame for EMUCTL_GET25; O and unknown letters
 * queue none.
 */
EMUCTL_API void EMUCTL_CMD(const char* text);

/* Returns the library's version number, 97. */
EMUCTL_API uint16_t EMUCTL_VERSION(void);

/*
 * Writes the next data-track frame: the oldest queued frame, or when none
 * waits, the next frame of the idle sequence. The frame carries a checksum
 * and is symbol-encoded for the audio track: 25 bytes, each a pair of the
 * nibbles 0x3 (logical 0) and 0x5 (logical 1), to be sent most significant
 * bit first.
 *
 * frame: a caller-owned buffer of at least EMUCTL_FRAME_SIZE (25) bytes,
 * written during the call only. With a null pointer nothing is written and
 * nothing is taken from the queue.
 */
EMUCTL_API void EMUCTL_GET25(uint8_t* frame);

#ifdef __cplusplus
}
#endif

#endif /* LUMORA_EMUCTL_H */
