/* liblmrtime: the 10 ms show clock and the driver of the VEXIO card.
 *
 * A thread of the library ticks every 10 ms (absolute deadlines on
 * CLOCK_MONOTONIC, real-time priority where the system permits it). While
 * a card port is set, each tick adds 1 to the counter when the clock is
 * on, and polls the card nine times: each poll sends the next queued byte
 * (a queued zero byte is not sent; it only takes up its poll slot, about
 * 1.1 ms) and fetches one received byte if the card has one. So at most 9
 * bytes move each way per tick, 900 a second. Without a card port the
 * counter stands still and no port is touched. While no tick would change
 * anything (no card port; or an empty bus, the clock off and nothing
 * queued) the thread sleeps, and SETVEXIOADR, SETCLKON and XWRITE wake it.
 *
 * Call order:
 *
 *   INITLMRTIME(window);         once, at start
 *   SETCLKON(0); SETVEXIOADR(p); the settings
 *   MAKE10MSTIMER();             from here on the tick runs
 *   ... READTIMECODE, READTICKTIME, SETTIMECODE, SETCLKON, GETCLKON
 *       (the clock);
 *       XWRITE, XTXQUEUE, XTXFLUSH, XRXQUEUE, VEXIOREAD (the card) ...
 *   KILLLMRTIME();               at the end, once XTXQUEUE() is 0
 *
 * Until INITLMRTIME (and after KILLLMRTIME) every other function does
 * nothing and returns 0.
 *
 * Threads: the functions are not reentrant. Call them from one thread of
 * the program, or never from two threads at once; none may be called from
 * a signal handler. The library's own tick thread shares only the timer
 * block with them: the counter and the two queue counts are read and
 * changed indivisibly, so a value read is always one the tick or the
 * program wrote, never a torn one. No function takes a lock the tick
 * could hold; the ones that wait say for how long at most.
 *
 * State: one timer block per loaded library, all zero at load; nothing is
 * allocated before INITLMRTIME. The functions report no errors: a call
 * that cannot do its work does nothing and returns 0 where it returns
 * anything. Buffers passed in stay the caller's and are read during the
 * call only; the library keeps no pointer to them.
 *
 * The card's ports are reached through liblmrportio, the same bus the
 * program uses. MAKE10MSTIMER selects its backend from the [VEXIO]
 * section of lumora.ini ($LUMORA_HOME, else $XDG_CONFIG_HOME/lumora, else
 * ~/.config/lumora) unless the program has selected one already.
 *
 * The header is plain C and may be included from C or C++; the manual page
 * is lmrtime(3). */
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
#define LMRTIME_VERSION 2

/* Counter units per second: the counter counts 10 ms ticks. */
#define LMRTIME_TICKS_PER_SECOND 100
/* Bytes the transmit queue holds (XWRITE, XTXQUEUE). */
#define LMRTIME_TX_CAPACITY 4004
/* Bytes the receive queue holds (XRXQUEUE, VEXIOREAD). */
#define LMRTIME_RX_CAPACITY 255

#ifdef __cplusplus
extern "C" {
#endif

/* INITLMRTIME: creates the timer block.
 *
 * window: identifies the program's main window, any value. It is stored
 *   and never read: the library sends the window no notification.
 *
 * The block starts zeroed: counter 0, clock off, no card port, both queues
 * empty. It is kept in memory with mlock(2) where the process may lock
 * memory, and works without. When no memory can be had the library stays
 * uninitialised, and every other function does nothing.
 *
 * A second call while initialised changes nothing and keeps the first
 * window. Does not wait. */
LMRTIME_API void INITLMRTIME(uint16_t window);

/* KILLLMRTIME: stops the tick (as KILL10MSTIMER) and releases the block.
 *
 * Bytes still queued for the card are dropped: call it once XTXQUEUE()
 * returns 0 if they matter. Afterwards the library is as after loading and
 * INITLMRTIME may be called again. Waits for the tick under way to finish,
 * at most about one tick (10 ms). Does nothing when not initialised. */
LMRTIME_API void KILLLMRTIME(void);

/* MAKE10MSTIMER: starts the periodic 10 ms tick.
 *
 * A tick already running is stopped first, so that at most one runs.
 * Before the tick starts, the port bus's backend is selected from
 * lumora.ini unless the program has selected one. A backend that cannot
 * be used is replaced by the empty bus (reads give 0xFF, writes go
 * nowhere) and the tick runs all the same; the program learns why from
 * liblmrportio, not from here.
 *
 * Returns: the timer's id, 1..65535, a new one each call; 0 when not
 *   initialised (nothing is selected or started then) or when the tick's
 *   thread could not be started. */
LMRTIME_API uint16_t MAKE10MSTIMER(void);

/* KILL10MSTIMER: stops the tick.
 *
 * Waits for the tick under way to finish (at most about 10 ms); after the
 * call no tick runs. The counter and the queues keep their contents, and
 * MAKE10MSTIMER may start the tick again. Does nothing when no tick
 * runs. */
LMRTIME_API void KILL10MSTIMER(void);

/* READTIMECODE: the show clock in 10 ms units.
 *
 * Returns: the counter, any int32_t value. It counts up by one a tick while
 *   the clock is on and a card port is set, and wraps at the int32_t range
 *   (after more than 248 days). The value is one that stood between two
 *   ticks: a tick under way is waited out, for at most 5 ms. */
LMRTIME_API int32_t READTIMECODE(void);

/* READTICKTIME: the show clock together with when its ticks fall.
 *
 * due_ns: where the CLOCK_MONOTONIC time, in nanoseconds, at which the
 *   tick that ran last was due is stored (its deadline; the tick itself
 *   runs at or a little after it). The ticks are due on a fixed 10 ms grid
 *   from MAKE10MSTIMER on, so this gives their phase exactly, with no
 *   watching of the counter. 0 is stored before the first tick. May be
 *   NULL: then only the counter is read.
 *
 * Returns: the counter, as READTIMECODE does. The two are read together,
 *   between two ticks (a tick under way is waited out, for at most 5 ms):
 *   while the clock is on, the counter reaches the returned value + n at
 *   *due_ns + n * 10 ms. Stores 0 and returns 0 when not initialised.
 *
 * Added in LMRTIME_VERSION 2. */
LMRTIME_API int32_t READTICKTIME(int64_t* due_ns);

/* SETTIMECODE: sets the counter.
 *
 * value: the new counter, any int32_t value. A running clock counts on
 *   from it: the next counting tick makes it value + 1. Does not wait. */
LMRTIME_API void SETTIMECODE(int32_t value);

/* SETCLKON: starts or stops the clock.
 *
 * on: 0 stops the clock, any other value starts it. The counter keeps its
 *   value either way. Does not wait; takes effect at the next tick. */
LMRTIME_API void SETCLKON(uint8_t on);

/* GETCLKON: whether the clock is on.
 *
 * Returns: the value last given to SETCLKON, unchanged (not folded to 1);
 *   0 after INITLMRTIME. */
LMRTIME_API uint8_t GETCLKON(void);

/* XRXQUEUE: received bytes waiting.
 *
 * Returns: 0..LMRTIME_RX_CAPACITY (255). While the queue is full the tick
 *   leaves further bytes in the card, so none is lost in the library.
 *   Does not wait. */
LMRTIME_API uint16_t XRXQUEUE(void);

/* VEXIOREAD: takes the oldest received byte.
 *
 * Returns: the byte, 0..255. With none waiting it returns 0 and changes
 *   nothing; a received 0 byte looks the same, so ask XRXQUEUE first.
 *   Does not wait. */
LMRTIME_API uint8_t VEXIOREAD(void);

/* XTXQUEUE: bytes queued for the card and not yet sent.
 *
 * Returns: 0..LMRTIME_TX_CAPACITY (4004), as it stands between two ticks
 *   (a tick under way is waited out, for at most 5 ms). It falls by up to
 *   9 a tick while a card port is set. */
LMRTIME_API uint16_t XTXQUEUE(void);

/* XTXFLUSH: drops every queued byte; XTXQUEUE() is 0 afterwards. A byte
 * the tick has taken off the queue already still goes out. Does not
 * wait. */
LMRTIME_API void XTXFLUSH(void);

/* XWRITE: queues bytes for the card.
 *
 * data: length bytes, owned by the caller and read during the call only.
 *   May be NULL only when length is 0 (a NULL data queues nothing). A
 *   zero byte is not sent: it holds the line for one poll slot, about
 *   1.1 ms, which a caller uses to time the bytes after it.
 * length: 0..65535 bytes. Those beyond the free room
 *   (LMRTIME_TX_CAPACITY - XTXQUEUE()) are dropped rather than overwriting
 *   bytes not yet sent; the caller sees how many were taken from
 *   XTXQUEUE.
 *
 * Does not wait. */
LMRTIME_API void XWRITE(const uint8_t* data, uint16_t length);

/* SETVEXIOADR: the card's I/O base address.
 *
 * port: the card's data port; its status port is port + 1. A card is
 *   jumpered to one of 0x300, 0x310, ..., 0x370. 0 means no card: the
 *   tick then polls nothing and the counter stands still. Any other value
 *   is polled as given; the hardware backend answers only ports of the
 *   card's range (0x300..0x371). Takes effect at the next tick; does not
 *   wait. */
LMRTIME_API void SETVEXIOADR(uint16_t port);

#ifdef __cplusplus
}
#endif

#endif
