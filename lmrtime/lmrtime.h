/* liblmrtime: the 10 ms show clock and the driver of the VEXIO card.
 *
 * A thread of the library ticks every 10 ms. While a card port is set, each
 * tick adds 1 to the counter when the clock is on, and polls the card nine
 * times: each poll sends the next queued byte (a queued zero byte is not
 * sent; it only takes up its poll slot, about 1.1 ms) and fetches one
 * received byte if the card has one. Without a card port the counter stands
 * still and no port is touched.
 *
 * Call order: INITLMRTIME once at start, SETVEXIOADR, MAKE10MSTIMER, ...,
 * KILLLMRTIME at the end, after the transmit queue has drained. The other
 * functions do nothing (and return 0) while the library is not initialised.
 * All of them are called from one program thread.
 *
 * The card's ports are reached through liblmrportio, the same bus the
 * program uses; MAKE10MSTIMER selects its backend from lumora.ini if the
 * program has not done so already. */
#ifndef LUMORA_LMRTIME_H
#define LUMORA_LMRTIME_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Creates the timer block and stores the window handle; a second call
 * leaves the first window in place. */
void INITLMRTIME(uint16_t window);
/* Stops the timer and releases the block. */
void KILLLMRTIME(void);
/* Starts the periodic 10 ms tick, stopping a running one first, so that at
 * most one runs. Returns its id; 0 when not initialised or refused. */
uint16_t MAKE10MSTIMER(void);
void KILL10MSTIMER(void);

/* The show clock in 10 ms units. */
int32_t READTIMECODE(void);
void SETTIMECODE(int32_t value);
void SETCLKON(uint8_t on);
uint8_t GETCLKON(void);

/* Received bytes waiting (0..255) and the oldest of them; with none
 * waiting VEXIOREAD returns 0 and changes nothing. */
uint16_t XRXQUEUE(void);
uint8_t VEXIOREAD(void);

/* Bytes queued for the card and not yet sent; at most 4004 fit. */
uint16_t XTXQUEUE(void);
/* Drops every queued byte. */
void XTXFLUSH(void);
/* Queues length bytes. Bytes beyond the free room are dropped. */
void XWRITE(const uint8_t* data, uint16_t length);

/* The card's I/O base address; 0 for none. */
void SETVEXIOADR(uint16_t port);

#ifdef __cplusplus
}
#endif

#endif
