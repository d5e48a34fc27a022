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
 * timing of its own, its clock is the caller's call rate. No call waits,
 * allocates or takes a lock, so a sound callback may make them.
 *
 * Threads: not reentrant. Call all four functions from one thread, or
 * never from two threads at once: the state is shared and unguarded.
 *
 * Errors: none are reported. Unknown commands and non-hexadecimal fields are
 * accepted silently (non-hex characters count as 0). At most 128 frames wait
 * for EMUCTL_GET25; a frame made while 128 wait is dropped (the command's
 * state change still takes effect).
 *
 * The header is plain C and may be included from C or C++; the manual page
 * is emuctl(3).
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
 * EMUCTL_INIT: resets the software controller.
 *
 * All tray positions 0, all state masks 0, the free rate 0, the idle
 * sequence back to its first frame, and the frame queue emptied (frames
 * still waiting are discarded). The state after loading is the same, so a
 * caller need not call this; it is for starting over, as between two
 * unrelated shows.
 */
EMUCTL_API void EMUCTL_INIT(void);

/*
 * EMUCTL_CMD: interprets one controller command.
 *
 * text: the command letter followed by its hexadecimal fields, without the
 *   final carriage return, for example "R0001" (lamp A on) or "H00035"
 *   (toggle lamp A at rate digit 5). A zero-terminated string owned by the
 *   caller and read during the call only; at most its first 10 characters
 *   are read, so a longer text need not be terminated within them. A
 *   field that is missing or not a hexadecimal digit counts as 0, and an
 *   unknown letter does nothing. NULL is taken as the empty command.
 *
 * Most commands change the projector image and queue one frame word for
 * EMUCTL_GET25; O (set a tray position without sending it) and unknown
 * letters queue none. While 128 frames wait, a new frame is dropped; the
 * command's change to the image still takes effect, and the idle sequence
 * repeats it within 650 ms.
 */
EMUCTL_API void EMUCTL_CMD(const char* text);

/*
 * EMUCTL_VERSION: the library's version number.
 *
 * Returns: EMUCTL_VERSION_NUMBER (97), whatever state the library is in.
 */
EMUCTL_API uint16_t EMUCTL_VERSION(void);

/*
 * EMUCTL_GET25: writes the next data-track frame.
 *
 * The frame is the oldest queued frame word, or when none waits, the next
 * of the 13 frames of the idle sequence (the tray positions of the eight
 * projector pairs, the snap state, the free rate and relays, the lamps
 * twice and the pulses). Call it once for every 50 ms of sound: the idle
 * sequence advances only with the calls that send one of its frames.
 *
 * frame: a caller-owned buffer of at least EMUCTL_FRAME_SIZE (25) bytes,
 *   written during the call only. It receives a checksummed frame,
 *   symbol-encoded for the audio track: a preamble of 5 bytes, then 5
 *   bytes for each of the frame word's 4 bytes, most significant first;
 *   every byte is a pair of the nibbles 0x3 (logical 0) and 0x5 (logical
 *   1), to be sent most significant bit first. With NULL nothing is
 *   written and nothing is taken from the queue.
 */
EMUCTL_API void EMUCTL_GET25(uint8_t* frame);

#ifdef __cplusplus
}
#endif

#endif /* LUMORA_EMUCTL_H */
