/* liblmrtime: the 10 ms show clock and the driver of the VEXIO card.
 *
 * A thread of the library ticks every 10 ms (absolute deadlines on
 * CLOCK_MONOTONIC). While a card port is set, each tick adds 1 to the
 * counter when the clock is on, and polls the card nine times: each poll
 * sends the next queued byte (a queued zero byte is not sent; it only takes
 * up its poll slot, about 1.1 ms) and fetches one received byte if the card
 * has one. Without a card port the counter stands still and no port is
 * touched.
 *
 * Call order: INITLMRTIME once at start, SETVEXIOADR, MAKE10MSTIMER, ...,
 * KILLLMRTIME at the end, after the transmit queue has drained. Until
 * INITLMRTIME (and after KILLLMRTIME) every other function does nothing
 * and returns 0.
 *
 * Threads: call every function from one thread of the program (the same
 * one throughout). The library's own tick thread shares only the timer
 * block with them: the counter and the two queue counts are read and
 * changed indivisibly, so a value read is always one the tick or the
 * program wrote, never a torn one.
 *
 * State: one timer block per loaded library, all zero at load; nothing is
 * allocated before INITLMRTIME. The functions report no errors: a call that
 * cannot do its work does nothing and returns 0 where it returns anything.
 * Buffers passed in are owned by the caller and read during the call only.
 *
 * The card's ports are reached through liblmrportio, the same bus the
 * program uses; MAKE10MSTIMER selects its backend from lumora.ini if the
 * program has not done so already.
 *
 * The header is plain C and may be included from C or C++. */
#ifndef LUMORA_LMRTIME_H
#define LUMORA_LMRTIME_H

#include <stdint.h>

#if defined(__GNUC__)
#define LMRTIME_API __attribute__((visibility("default")))
#else
#define LMRTIME_API
#endif

/* The version of the interface this header describes; it changes when a
 * function is added or its meaning changes. */
#define LMRTIME_VERSION 1

/* Counter units per second: the counter counts 10 ms ticks. */
#define LMRTIME_TICKS_PER_SECOND 100
/* Bytes the transmit queue holds (XWRITE, XTXQUEUE). */
#define LMRTIME_TX_CAPACITY 4004
/* Bytes the receive queue holds (XRXQUEUE, VEXIOREAD). */
#define LMRTIME_RX_CAPACITY 255

#ifdef __cplusplus
extern "C" {
#endif

/* Creates the timer block (zeroed: counter 0, clock off, no card port,
 * both queues empty; kept in memory with mlock when permitted) and stores
 * window in it. window identifies the program's main window: it is stored
 * and never read, as no notification is sent to it. A second call while
 * initialised changes nothing and keeps the first window. */
LMRTIME_API void INITLMRTIME(uint16_t window);

/* Stops the tick (as KILL10MSTIMER) and releases the block; bytes still
 * queued are dropped. Afterwards the library is as after loading and
 * INITLMRTIME may be called again. */
LMRTIME_API void KILLLMRTIME(void);

/* Starts the periodic 10 ms tick, stopping a running one first, so that at
 * most one runs. Selects the port bus's backend from lumora.ini first if
 * the program has not selected one. Returns the timer's id, 1..65535 (a
 * new one each call); 0 when not initialised or when the tick thread could
 * not be started. */
LMRTIME_API uint16_t MAKE10MSTIMER(void);

/* Stops the tick and waits for the tick under way to finish; the counter
 * and the queues keep their contents. Does nothing when no tick runs. */
LMRTIME_API void KILL10MSTIMER(void);

/* The show clock in 10 ms units: any int32 value. It counts up by one a
 * tick while the clock is on and a card port is set, and wraps at the
 * int32 range (after more than 248 days). */
LMRTIME_API int32_t READTIMECODE(void);
/* Sets the counter; the next counting tick makes it value + 1. */
LMRTIME_API void SETTIMECODE(int32_t value);
/* on: 0 stops the clock, any other value starts it; GETCLKON returns the
 * value last set (0 after INITLMRTIME). */
LMRTIME_API void SETCLKON(uint8_t on);
LMRTIME_API uint8_t GETCLKON(void);

/* Received bytes waiting, 0..LMRTIME_RX_CAPACITY. While the queue is full
 * the tick leaves further bytes in the card. */
LMRTIME_API uint16_t XRXQUEUE(void);
/* Takes the oldest received byte; with none waiting returns 0 and changes
 * nothing (a received 0 byte looks the same: ask XRXQUEUE first). */
LMRTIME_API uint8_t VEXIOREAD(void);

/* Bytes queued for the card and not yet sent, 0..LMRTIME_TX_CAPACITY. */
LMRTIME_API uint16_t XTXQUEUE(void);
/* Drops every queued byte. */
LMRTIME_API void XTXFLUSH(void);
/* Queues length bytes from data (length 0..65535; data may be NULL only
 * when nothing is to be queued). Bytes beyond the free room are dropped;
 * the caller sees how many were taken from XTXQUEUE. */
LMRTIME_API void XWRITE(const uint8_t* data, uint16_t length);

/* The card's I/O base address (its data port; the status port is one
 * above), one of 0x300, 0x310, ..., 0x370 as the card is jumpered; 0 for
 * no card, which stops both the polling and the counter. Takes effect at
 * the next tick. */
LMRTIME_API void SETVEXIOADR(uint16_t port);

#ifdef __cplusplus
}
#endif

#endif
